/* The check of a program: finds every use of the plugins' members in a program's source and shows
   each with the words of its member's row in this page. Everything runs in the page; nothing is sent
   anywhere.

   The members come from the data in #check-data (written with the page, from the same records as
   its rows): each one's owner (a class of the plugins, a host class they add methods to, or none for
   a global method), kind, name, the id of its row here (left out when it is OWNER.NAME), its group
   (what the summary counts it as) and the type it gives when that type is a class of the plugins. The words shown for a member are
   read from its row at the time of the check: the cell under the heading the data names.

   The source is read by these forms only; no other form teaches a type or hides a use:
   - names in any case; a comment from ', // or REM to the end of the line; a string in double
     quotes, "" inside it; a line continued by _ at its end;
   - Dim NAME As [New] TYPE [= ...]; parameters NAME As TYPE; Function NAME(...) As TYPE; in a
     class, outside its methods, a property NAME As TYPE; NAME = New TYPE for a name the program
     does not declare; Self and Me in a class;
   - Class NAME ... End Class, whose first line inside may be Inherits TYPE; Sub and Function ...
     End Sub and End Function; inside a class, its own and inherited members reached bare, and a Sub
     named as an event of the class it inherits is a handler of that event.
   A member reached through an object whose type the check cannot tell is shown as "may be", with
   every member of that name as its candidates. */
(function () {
  'use strict';
  var LIMIT = 8 * 1024 * 1024;   // characters checked at once: the largest programs are far smaller
  var WRITTEN_MAX = 200;         // characters of a statement shown in the table
  var part = document.getElementById('check');
  var data = JSON.parse(document.getElementById('check-data').textContent);
  var $ = function (id) { return document.getElementById(id); };

  // ---- The members --------------------------------------------------------------------------

  // Tables keyed by names of the plugins and of the program: without a prototype, so that no name
  // ("constructor", "__proto__") finds what every object has.
  function table() { return Object.create(null); }
  var owners = table();    // lower-case type name -> {name, superclass, members: {lower name: [member]}}
  var globals = table();   // lower-case name -> [member]
  var byName = table();    // lower-case name -> [member] of every owner, for "may be"
  data.owners.forEach(function (o) {
    var key = o[0].toLowerCase();
    owners[key] = owners[key] || {name: o[0], superclass: (o[1] || '').toLowerCase(), members: table()};
  });
  data.members.forEach(function (m) {
    var owner = m[0] < 0 ? null : data.owners[m[0]][0];
    var member = {owner: owner, kind: m[1], name: m[2], id: m[3] || owner + '.' + m[2], group: data.groups[m[4]][0],
                  type: (m[5] || '').toLowerCase()};
    var key = member.name.toLowerCase();
    if (owner === null) {
      (globals[key] = globals[key] || []).push(member);
      return;
    }
    var own = owners[owner.toLowerCase()].members;
    (own[key] = own[key] || []).push(member);
    if (member.kind !== 'e') (byName[key] = byName[key] || []).push(member);
  });

  // ---- Reading the source -----------------------------------------------------------------

  var NAME = /[A-Za-z_][A-Za-z0-9_]*/y;
  var NUMBER = /[0-9][0-9.]*/y;

  // The tokens of one line: names {k: 'n', v, l (lower case)}, strings {k: 's'}, numbers {k: '0'}
  // and marks {k: 'o', v}; a comment ends the line.
  function tokens(text) {
    var out = [], i = 0, n = text.length, m;
    while (i < n) {
      var c = text.charAt(i);
      if (c === ' ' || c === '\t' || c === '\f' || c === '\v') { i++; continue; }
      if (c === '"') {
        var end = i + 1;
        for (;;) {
          var quote = text.indexOf('"', end);
          if (quote < 0) { end = n; break; }
          if (text.charAt(quote + 1) === '"') { end = quote + 2; continue; }
          end = quote + 1;
          break;
        }
        out.push({k: 's', at: i});
        i = end;
        continue;
      }
      if (c === "'" || (c === '/' && text.charAt(i + 1) === '/')) break;
      NAME.lastIndex = i;
      if ((m = NAME.exec(text))) {
        var lower = m[0].toLowerCase();
        if (lower === 'rem') break;
        out.push({k: 'n', v: m[0], l: lower, at: i});
        i += m[0].length;
        continue;
      }
      NUMBER.lastIndex = i;
      if ((m = NUMBER.exec(text))) { out.push({k: '0', at: i}); i += m[0].length; continue; }
      var two = text.substr(i, 2);
      if (two === '<=' || two === '>=' || two === '<>') { out.push({k: 'o', v: two, at: i}); i += 2; continue; }
      out.push({k: 'o', v: c, at: i});
      i++;
    }
    return out;
  }

  // The statements of one file: {file, line (its first), text (as written), tokens}.
  function statements(file, text) {
    var lines = text.split(/\r\n|\r|\n/), out = [], current = null;
    lines.forEach(function (line, i) {
      var found = tokens(line);
      var last = found[found.length - 1];
      var continued = last && last.k === 'n' && last.v === '_';
      if (continued) found.pop();
      if (!current) current = {file: file, line: i + 1, text: [], tokens: []};
      current.text.push(line.trim());
      Array.prototype.push.apply(current.tokens, found);
      if (!continued) {
        current.text = current.text.join(' ');
        out.push(current);
        current = null;
      }
    });
    if (current) { current.text = current.text.join(' '); out.push(current); }
    return out.filter(function (s) { return s.tokens.length; });
  }

  function isName(token, lower) { return token && token.k === 'n' && (lower === undefined || token.l === lower); }
  function isMark(token, mark) { return token && token.k === 'o' && token.v === mark; }

  // The index of the ")" that closes the "(" at i (or the end).
  function closing(toks, i) {
    for (var depth = 0; i < toks.length; i++) {
      if (isMark(toks[i], '(')) depth++;
      else if (isMark(toks[i], ')') && --depth === 0) return i;
    }
    return toks.length;
  }

  // NAME As TYPE pieces between commas: {lower name: lower type}.
  function parameters(toks, from, to) {
    var out = table();
    for (var i = from; i < to; i++) {
      if (isName(toks[i], 'as') && isName(toks[i - 1]) && isName(toks[i + 1])) out[toks[i - 1].l] = toks[i + 1].l;
    }
    return out;
  }

  // What a statement declares: {what: 'class'|'end'|'inherits'|'method'|'property'|'dim'|null, ...}.
  function shape(toks) {
    var first = toks[0];
    if (isName(first, 'class') && isName(toks[1]) && toks.length === 2) return {what: 'class', name: toks[1]};
    if (isName(first, 'end') && isName(toks[1]) && toks.length === 2) return {what: 'end', block: toks[1].l};
    if (isName(first, 'inherits') && isName(toks[1]) && toks.length === 2) return {what: 'inherits', type: toks[1].l};
    if ((isName(first, 'sub') || isName(first, 'function')) && isName(toks[1])) {
      var i = 2, params = table();
      if (isMark(toks[2], '(')) {
        var close = closing(toks, 2);
        params = parameters(toks, 3, close);
        i = close + 1;
      }
      var result = isName(first, 'function') && isName(toks[i], 'as') && isName(toks[i + 1]) ? toks[i + 1].l : '';
      return {what: 'method', name: toks[1], block: first.l, params: params, result: result};
    }
    if (isName(first) && isName(toks[1], 'as') && isName(toks[2]) && toks.length === 3) {
      return {what: 'property', name: first.l, type: toks[2].l};
    }
    if (isName(first, 'dim') && isName(toks[1]) && isName(toks[2], 'as')) {
      var at = isName(toks[3], 'new') ? 4 : 3;
      if (isName(toks[at])) return {what: 'dim', name: toks[1].l, type: toks[at].l, rest: at + 1};
    }
    return {what: null};
  }

  // ---- The program's own classes and functions (a first reading of every file) ---------------

  function programModel(all) {
    var classes = table(), functions = table(), current = null, method = null, firstInside = false, file = null;
    all.forEach(function (s) {
      var d = shape(s.tokens);
      if (s.file !== file) { file = s.file; current = method = null; }
      if (d.what === 'class') {
        current = classes[d.name.l] = {name: d.name.v, inherits: '', properties: table(), functions: table()};
        firstInside = true;
        return;
      }
      if (current && firstInside && d.what === 'inherits') current.inherits = d.type;
      firstInside = false;
      if (d.what === 'end' && d.block === 'class') { current = null; method = null; }
      else if (d.what === 'end' && (d.block === 'sub' || d.block === 'function')) method = null;
      else if (d.what === 'method') {
        (current ? current.functions : functions)[d.name.l] = d.result;
        method = d;
      } else if (d.what === 'property' && current && !method) current.properties[d.name] = d.type;
    });
    return {classes: classes, functions: functions};
  }

  // ---- Types ---------------------------------------------------------------------------------

  var UNKNOWN = {unknown: true};   // a type the check cannot tell
  var OTHER = {other: true};       // a type known to have none of the plugins' members

  function Checker(model) {
    this.model = model;
  }

  Checker.prototype.typed = function (name) {
    if (!name) return OTHER;
    return owners[name] || this.model.classes[name] ? {type: name} : OTHER;
  };

  // What a type's member of that name is: {members} (the plugins'), {type} (the program's own) or null.
  Checker.prototype.member = function (type, name, events) {
    for (var seen = table(); type && !seen[type]; ) {
      seen[type] = true;
      var own = this.model.classes[type];
      if (own) {
        if (name in own.properties) return {type: own.properties[name]};
        if (name in own.functions) return {type: own.functions[name]};
        type = own.inherits;
        continue;
      }
      var owner = owners[type];
      if (!owner) return null;
      var found = (owner.members[name] || []).filter(function (m) { return (m.kind === 'e') === !!events; });
      if (found.length) return {members: found};
      type = owner.superclass;
    }
    return null;
  };

  // ---- Finding the uses (a second reading) ----------------------------------------------------

  Checker.prototype.run = function (all) {
    var rows = [], self = this, scopes = [table()], current = null, method = null, firstInside = false, file = null;
    this.rows = rows;
    function declare(name, type) { scopes[scopes.length - 1][name] = type; }
    function variable(name) {
      for (var i = scopes.length - 1; i >= 0; i--) if (name in scopes[i]) return scopes[i][name];
      return undefined;
    }
    all.forEach(function (s) {
      var d = shape(s.tokens);
      if (s.file !== file) {   // a block a file leaves open ends with it
        file = s.file;
        scopes.length = 1;
        current = method = null;
      }
      var inside = firstInside;
      firstInside = false;
      if (d.what === 'class') {
        current = self.model.classes[d.name.l];
        scopes.push(Object.assign(table(), current.properties));
        firstInside = true;
      } else if (d.what === 'inherits' && inside) {
        // Its type is the class's: read with the program's classes.
      } else if (d.what === 'end' && d.block === 'class' && current) {
        if (method) scopes.pop();
        scopes.pop();
        current = method = null;
      } else if (d.what === 'end' && (d.block === 'sub' || d.block === 'function') && method) {
        scopes.pop();
        method = null;
      } else if (d.what === 'method') {
        if (method) scopes.pop();
        method = d;
        scopes.push(Object.assign(table(), d.params));
        var handled = current && d.block === 'sub' && self.member(current.inherits, d.name.l, true);
        if (handled && handled.members) self.add(s, 'handled', handled.members, d.name.at);
      } else if (d.what === 'property' && current && !method) {
        // Read with the program's classes.
      } else if (d.what === 'dim') {
        declare(d.name, d.type);
        self.uses(s, d.rest, variable, current);
      } else {
        var learned = self.assignedNew(s.tokens);
        if (learned && variable(learned.name) === undefined) declare(learned.name, learned.type);
        self.uses(s, 0, variable, current);
      }
    });
    return rows;
  };

  // NAME = New TYPE: {name, type}.
  Checker.prototype.assignedNew = function (toks) {
    if (isName(toks[0]) && isMark(toks[1], '=') && isName(toks[2], 'new') && isName(toks[3])) {
      return {name: toks[0].l, type: toks[3].l};
    }
    return null;
  };

  // The index of the last name of an assignment's target (NAME, NAME.NAME, NAME(...).NAME ...
  // before the statement's first "="), or -1 when the statement assigns nothing.
  function assignedAt(toks) {
    if (!isName(toks[0])) return -1;
    for (var i = 1; i < toks.length; i++) {
      if (isMark(toks[i], '=')) return isName(toks[i - 1]) ? i - 1 : -1;
      if (isMark(toks[i], '.') && isName(toks[i + 1])) { i++; continue; }
      if (isMark(toks[i], '(')) { i = closing(toks, i); continue; }
      return -1;
    }
    return -1;
  }

  Checker.prototype.uses = function (s, from, variable, current) {
    var toks = s.tokens, self = this, assigned = assignedAt(toks);
    var state = null, stack = [];
    function access(i) { return i === assigned ? 'assigning' : 'reading'; }
    function head(token, i) {
      if (token.l === 'self' || token.l === 'me') return current ? {type: current.name.toLowerCase()} : UNKNOWN;
      var declared = variable(token.l);
      if (declared !== undefined) return self.typed(declared);
      var own = current && self.member(current.name.toLowerCase(), token.l, false);
      if (own && own.members) return self.add(s, access(i), own.members, token.at);
      if (own) return self.typed(own.type);
      if (token.l in self.model.functions) return self.typed(self.model.functions[token.l]);
      if (globals[token.l]) return self.add(s, access(i), globals[token.l], token.at);
      return UNKNOWN;
    }
    function step(before, token, i) {
      if (before === OTHER) return UNKNOWN;
      if (before === null || before.unknown) {
        if (byName[token.l]) self.add(s, access(i), byName[token.l], token.at, true);
        return UNKNOWN;
      }
      var found = self.member(before.type, token.l, false);
      if (found && found.members) return self.add(s, access(i), found.members, token.at);
      return found ? self.typed(found.type) : UNKNOWN;
    }
    for (var i = from; i < toks.length; i++) {
      var t = toks[i];
      if (isMark(t, '.') && isName(toks[i + 1])) {
        state = step(state, toks[i + 1], i + 1);
        i++;
      } else if (isMark(t, '(')) {
        // A call or an index keeps what its name gave for after the ")"; a group gives a type
        // the check cannot tell.
        stack.push(i > 0 && isName(toks[i - 1]) ? state : UNKNOWN);
        state = null;
      } else if (isMark(t, ')')) {
        state = stack.length ? stack.pop() : null;
      } else if (isName(t, 'new') && isName(toks[i + 1])) {
        state = this.typed(toks[i + 1].l);
        i++;
      } else if (isName(t)) {
        state = head(t, i);
      } else if (t.k === 's' || t.k === '0') {
        state = OTHER;
      } else {
        state = null;
      }
    }
  };

  // One row of the table; what the member gives, for the expression that goes on.
  Checker.prototype.add = function (s, access, members, at, maybe) {
    this.rows.push({file: s.file, line: s.line, text: s.text, access: access, members: members, maybe: !!maybe});
    if (maybe) return UNKNOWN;
    var type = members[0].type;
    return members.every(function (m) { return m.type === type; }) ? this.typed(type) : UNKNOWN;
  };

  function check(sources) {
    var all = [];
    sources.forEach(function (source) { Array.prototype.push.apply(all, statements(source.name, source.text)); });
    return new Checker(programModel(all)).run(all);
  }

  // ---- The words of a member's row ----------------------------------------------------------

  function label(member) {
    return member.owner === null ? 'global ' + member.name : member.owner + '.' + member.name;
  }

  function rowOf(member) {
    var a = document.getElementById(member.id);
    return a && a.closest ? a.closest('tr') : null;
  }

  function cellText(row, heading) {
    var cell = row && row.querySelector('td[data-label="' + heading + '"]');
    return cell ? cell.textContent.replace(/\s+/g, ' ').trim() : '';
  }

  // The words of the members one use may be: overloads of one name, or the candidates of "may be".
  function words(use) {
    var each = use.members.map(function (m) {
      var row = rowOf(m);
      var heading = m.kind !== 'p' ? data.cells.words : use.access === 'assigning' ? data.cells.assign : data.cells.read;
      return {member: m, text: row ? cellText(row, heading) : data.unlisted,
              declaration: row ? row.cells[0].textContent.replace(/\s+/g, ' ').trim() : m.name};
    });
    var same = each.every(function (e) { return e.text === each[0].text; });
    if (!use.maybe && same) return [each[0].text];
    return each.map(function (e) { return (use.maybe ? label(e.member) : e.declaration) + ': ' + e.text; });
  }

  function groupOf(use) {
    if (use.maybe) return 'maybe';
    var keys = use.members.map(function (m) { return m.group; });
    return keys.indexOf(data.groups[0][0]) >= 0 ? data.groups[0][0] : keys[0];
  }

  // ---- Showing the result -------------------------------------------------------------------

  var GROUPS = data.groups.concat([['maybe', 'may be one of several members (the check cannot tell the class)',
                                    'may be one of several members (the check cannot tell the class)']]);
  var shown = null;   // the rows of the last check: [{use, group, words, tr}]

  function plural(n, one, many) { return n + ' ' + (n === 1 ? one : many); }

  function summaryParts(list) {
    var members = table();
    list.forEach(function (r) { if (!r.use.maybe) members[r.use.members[0].id] = true; });
    var counts = GROUPS.map(function (g) {
      return {key: g[0], n: list.filter(function (r) { return r.group === g[0]; }).length, one: g[1], many: g[2]};
    }).filter(function (c) { return c.n; });
    return {uses: list.length, members: Object.keys(members).length, counts: counts};
  }

  // " of 3 members": the members the uses certainly are (none when each may be several).
  function ofMembers(parts) {
    return parts.members ? ' of ' + plural(parts.members, 'member', 'members') : '';
  }

  function link(href, text) {
    var a = document.createElement('a');
    a.href = href;
    a.textContent = text;
    return a;
  }

  function cell(tr, heading, content) {
    var td = document.createElement('td');
    td.setAttribute('data-label', heading);
    if (typeof content === 'string') td.textContent = content; else content.forEach(function (c) { td.appendChild(c); });
    tr.appendChild(td);
  }

  function memberNodes(use) {
    var out = [];
    if (use.maybe) out.push(document.createTextNode('may be: '));
    var seen = table();
    use.members.forEach(function (m) {
      if (seen[label(m)]) return;
      seen[label(m)] = true;
      if (out.length > (use.maybe ? 1 : 0)) out.push(document.createTextNode(', '));
      // A name breaks only after the dot between its class and itself.
      var a = link('#' + m.id, '');
      label(m).split(/(?<=\.)/).forEach(function (piece, i) {
        if (i) a.appendChild(document.createElement('wbr'));
        a.appendChild(document.createTextNode(piece));
      });
      out.push(a);
    });
    var how = use.access === 'handled' ? 'handler of the event' :
      use.members[0].kind === 'p' || use.access === 'assigning' ? use.access : '';
    if (how && !use.maybe) out.push(document.createTextNode(' (' + how + ')'));
    return out;
  }

  function written(use) {
    return use.text.length > WRITTEN_MAX ? use.text.slice(0, WRITTEN_MAX - 1) + '\u2026' : use.text;
  }

  function show(uses, what) {
    var body = $('check-table').tBodies[0];
    body.textContent = '';
    shown = uses.map(function (use) {
      var r = {use: use, group: groupOf(use), words: words(use)};
      var tr = r.tr = document.createElement('tr');
      tr.setAttribute('data-group', r.group);
      cell(tr, 'File:line', use.file + ':' + use.line);
      var code = document.createElement('code');
      code.textContent = written(use);
      cell(tr, 'Written', [code]);
      cell(tr, 'Member', memberNodes(use));
      var lines = [];
      r.words.forEach(function (w, i) {
        if (i) lines.push(document.createElement('br'));
        lines.push(document.createTextNode(w));
      });
      cell(tr, 'On Windows', lines);
      body.appendChild(tr);
      return r;
    });
    if (!uses.length) {
      var tr = document.createElement('tr'), td = document.createElement('td');
      td.colSpan = 4;
      td.textContent = 'None of the plugins\' members is used in this program.';
      tr.appendChild(td);
      body.appendChild(tr);
    }
    var parts = summaryParts(shown), summary = $('check-summary');
    summary.textContent = '';
    if (!parts.uses) {
      summary.textContent = what + ': no use of the plugins\' members.';
    } else {
      summary.appendChild(document.createTextNode(what + ': '));
      summary.appendChild(narrowing('', plural(parts.uses, 'use', 'uses')));
      summary.appendChild(document.createTextNode(ofMembers(parts) + ': '));
      parts.counts.forEach(function (c, i) {
        if (i) summary.appendChild(document.createTextNode(', '));
        summary.appendChild(narrowing(c.key, plural(c.n, c.one, c.many)));
      });
      summary.appendChild(document.createTextNode('.'));
    }
    $('check-showing').textContent = '';
    $('check-text').hidden = true;
    $('check-result').hidden = false;
  }

  // A count of the summary: a link that shows only the rows it counts ("" shows every row).
  function narrowing(group, text) {
    var a = link('#check-table', text);
    a.setAttribute('data-group', group);
    a.addEventListener('click', function () { narrow(group); });
    return a;
  }

  function narrow(group) {
    var n = 0;
    shown.forEach(function (r) {
      r.tr.hidden = group !== '' && r.group !== group;
      n += r.tr.hidden ? 0 : 1;
    });
    var g = GROUPS.filter(function (x) { return x[0] === group; })[0];
    $('check-showing').textContent = group === '' ? '' :
      'Showing the ' + plural(n, 'use that ' + g[1], 'uses that ' + g[2]) + ' of ' + shown.length + '.';
  }

  function escapeCell(text) { return text.replace(/\s+/g, ' ').replace(/\\/g, '\\\\').replace(/\|/g, '\\|'); }

  // The table as plain text: its summary, then the rows shown, one line each, as a Markdown table.
  function asText() {
    var visible = shown.filter(function (r) { return !r.tr.hidden; });
    var lines = [$('check-summary').textContent];
    if ($('check-showing').textContent) lines.push($('check-showing').textContent);
    if (visible.length) {
      lines.push('', '| File:line | Written | Member | On Windows |', '|---|---|---|---|');
      visible.forEach(function (r) {
        var member = memberNodes(r.use).map(function (n) { return n.textContent; }).join('');
        lines.push('| ' + [r.use.file + ':' + r.use.line, written(r.use), member, r.words.join('; ')]
          .map(escapeCell).join(' | ') + ' |');
      });
    }
    return lines.join('\n') + '\n';
  }

  // ---- The form ----------------------------------------------------------------------------

  function say(text) {
    $('check-message').textContent = text;
  }

  function megabytes(n) { return (n / 1048576).toFixed(1) + ' MB'; }

  function readFile(file) {
    return new Promise(function (resolve, reject) {
      var reader = new FileReader();
      reader.onload = function () { resolve({name: file.name, text: reader.result}); };
      reader.onerror = function () { reject(new Error('cannot read ' + file.name)); };
      reader.readAsText(file);
    });
  }

  // Lines as an editor counts them: a line break that ends the text starts no line.
  function lineCount(text) {
    var n = text.split(/\r\n|\r|\n/).length;
    return /(\r\n|\r|\n)$/.test(text) ? n - 1 : n;
  }

  // A text with a NUL character is not source: the name of its line, or null.
  function notText(source) {
    var at = source.text.indexOf('\u0000');
    if (at < 0) return null;
    return source.name + ' is not text: it holds a NUL byte on line ' +
      (source.text.slice(0, at).split(/\r\n|\r|\n/).length) + '.';
  }

  function run() {
    var pasted = $('check-source').value, files = Array.prototype.slice.call($('check-files').files || []);
    var size = pasted.length + files.reduce(function (n, f) { return n + f.size; }, 0);
    part.setAttribute('data-state', 'checking');
    if (!pasted.trim() && !files.length) return finish('Paste a program\'s source or choose its files, then press Check.');
    if (size > LIMIT) {
      return finish('The source is ' + megabytes(size) + ': the check reads at most ' + megabytes(LIMIT) +
                    ' at a time. Check fewer files at once.');
    }
    say('Checking\u2026');
    Promise.all(files.map(readFile)).then(function (read) {
      checkRead((pasted.trim() ? [{name: 'pasted', text: pasted}] : []).concat(read));
    }).catch(function (e) { finish('The check stopped: ' + e.message + '.'); });
    return undefined;
  }

  // Checks the sources read, each one that is text; the message names those that are not.
  function checkRead(sources) {
    var refused = sources.map(notText).filter(function (m) { return m; });
    var good = sources.filter(function (s) { return !notText(s); });
    if (!good.length) return finish(refused.join(' ') + ' Nothing was checked.');
    var started = Date.now();
    var uses = check(good);
    var lines = good.reduce(function (n, s) { return n + lineCount(s.text); }, 0);
    var what = (good.length === 1 ? good[0].name : plural(good.length, 'file', 'files')) +
      ', ' + plural(lines, 'line', 'lines');
    show(uses, what);
    var took = Date.now() - started;   // the reading and the table made
    finish((refused.length ? refused.join(' ') + ' Not checked. ' : '') + 'Checked in ' + took + ' ms.');
  }

  function finish(message) {
    say(message);
    part.setAttribute('data-state', 'done');
  }

  $('check-run').addEventListener('click', run);
  $('check-copy').addEventListener('click', function () {
    var box = $('check-text');
    box.value = asText();
    box.hidden = false;
    box.select();
    var copied = navigator.clipboard && navigator.clipboard.writeText(box.value);
    if (copied) copied.then(function () { say('The table is copied as text.'); },
                            function () { say('Copy the text below.'); });
    else say('Copy the text below.');
  });
  part.hidden = false;
})();
