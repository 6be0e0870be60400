"""What a member does on Windows, in the words of a program's author.

The expected-interface files say in a short fixed vocabulary what each record's functions do
("returns nil; assignment does nothing", "acts: the host's slot, never written: false"). Most of
those notes turn into a plain sentence by rule (see explain_property and explain_method). The few
whose words alone cannot give one are in NOTES below, keyed by the note as the file writes it
(without its "acts: " mark). A note that neither a rule nor NOTES knows stops the generator, so
that a new behaviour is worded on purpose rather than shown in the file's shorthand.
"""

import re

# Notes that need words of their own. "read"/"assign"/"call" replace what the rules would say;
# "uses" is added to the plain reading of a slot; "real" marks what acts on Windows itself and
# gives the one-line summary the index shows for it.
NOTES = {
    # The alert.
    'shows a modal MessageBoxA built from the alert and stores the button pressed in ResultButton': {
        'call': 'shows a Windows message box built from the alert and waits until the user closes it; '
                'then ResultButton holds the button pressed and ResultError 0',
        'real': 'shows a Windows message box and waits',
    },
    'releases each non-nil String slot through REALUnlockString and sets it to nil': {
        'call': 'empties every String property of the alert; the alert can be filled in and run again',
    },
    'read by "Run": the icon': {'uses': 'Run chooses the message box\'s icon by it'},
    'read by "Run": the text\'s first part; released by "Close"': {
        'uses': 'Run shows it as the first part of the message; Close empties it'},
    'read by "Run": the text\'s second part; released by "Close"': {
        'uses': 'Run shows it below the first part of the message; Close empties it'},
    'read by "Run": adds the Help button': {'uses': 'when true, Run adds a Help button'},
    'read by "Run": the default button': {'uses': 'Run makes that button the default one'},
    'read by "Run": the button set': {'uses': 'Run chooses the buttons of the message box by it'},
    'read by "Run": the caption, none when nil; released by "Close"': {
        'uses': 'Run shows it as the message box\'s title (no title when it is empty); Close empties it'},
    'written by "Run": the button pressed': {
        'uses': 'after Run, the button the user pressed'},
    'written by "Run": -1 from its start until a box is shown, then 0; stays -1 when no box could be shown': {
        'uses': 'after Run, 0 when the message box was shown and -1 when it could not be'},
    # The menu class's records that have only an assignment function.
    'no function; the assignment sets the word at offset 4 to -1': {
        'assign': 'assigning it has no visible effect',
    },
    # The hot key's error property: read-only, and changed only by two methods.
    "the host's slot; 0 until AddKey or RemoveKey": {
        'read': '0 for a new hot key; -1 once AddKey or RemoveKey has been called',
    },
    # The timer's period in milliseconds, kept as seconds.
    'PeriodSeconds times 1000.0, truncated, NaN or out of range -2147483648; '
    'assignment stores n / 1000.0 and sets Lasterror to 0': {
        'read': 'PeriodSeconds in milliseconds, rounded toward zero (1000 for a new timer; '
                '-2147483648 when PeriodSeconds is not a number or too large)',
        'assign': 'sets PeriodSeconds to the value divided by 1000 and Lasterror to 0',
    },
    # The window extension: the six operations on real windows.
    "reads the window's WS_MAXIMIZEBOX style bit (0x10000); assignment sets or clears only that bit": {
        'read': 'true when the window has a maximize box',
        'assign': 'assigning true gives the window a maximize box, false takes it away',
        'real': 'reads and changes whether a window has a maximize box',
    },
    "reads the window's WS_MINIMIZEBOX style bit (0x20000); assignment sets or clears only that bit": {
        'read': 'true when the window has a minimize box',
        'assign': 'assigning true gives the window a minimize box, false takes it away',
        'real': 'reads and changes whether a window has a minimize box',
    },
    "reads the window's WS_BORDER style bit (0x800000); assignment sets or clears only that bit": {
        'read': 'true when the window has a thin border',
        'assign': 'assigning true gives the window a thin border, false takes it away',
        'real': 'reads and changes whether a window has a thin border',
    },
    'whether the window is minimized; assigning true minimizes it, false restores it': {
        'read': 'true when the window is minimized',
        'assign': 'assigning true minimizes the window, false restores it',
        'real': 'tells whether a window is minimized; minimizes or restores it',
    },
    'whether the window is maximized; assigning true maximizes it, false restores it': {
        'read': 'true when the window is maximized',
        'assign': 'assigning true maximizes the window, false restores it',
        'real': 'tells whether a window is maximized; maximizes or restores it',
    },
    "the window's menu handle, 0 for none; assigning gives the window that menu, 0 removes it": {
        'read': 'the Windows handle of the window\'s menu, 0 when it has none',
        'assign': 'assigning a menu handle gives the window that menu; 0 removes its menu',
        'real': 'reads and changes a window\'s menu (a Windows menu handle)',
    },
}

# What the constructor and destructor notes of a class mean for a program: a sentence, or "" when
# nothing about them matters to a program (the plugin-author section still shows the note).
CLASS_NOTES = {
    '': '',
    'both do nothing': '',
    'destructor does nothing': '',
    'constructor: Lasterror -1; destructor does nothing': 'A new instance starts with Lasterror -1.',
    'constructor: Lasterror -1, PeriodSeconds 1.0, Mode 0; destructor does nothing':
        'A new timer starts with Lasterror -1, PeriodSeconds 1.0 and Mode 0.',
    'constructor stores 0x52424346 at offset 12; destructor does nothing': '',
    'destructor: releases UniqueID': 'Destroying an instance lets go of its UniqueID memory block.',
    'destructor: the function of "RemoveKey"': 'Destroying a hot key does what RemoveKey does.',
    'releases the six String slots, as "Close"': 'Destroying an alert empties its String properties, as Close does.',
}

# What a new instance's slot holds when no constructor says otherwise, by declared type.
_ZERO = {'integer': '0', 'boolean': 'false', 'string': 'an empty string', 'single': '0.0', 'double': '0.0'}


class WordingError(Exception):
    """A note that no rule and no entry of NOTES turns into words."""


def value_words(value, type_name):
    """A result word of a note ("nil", "false", "-1", "0.0") as a program sees it."""
    if value == 'nil':
        return 'an empty string' if (type_name or '').lower() == 'string' else 'nil'
    return value


def zero_of(type_name):
    return _ZERO.get((type_name or '').lower(), 'nil')


def result_type(declaration):
    """The declared result type of a method, or None when it gives none."""
    m = re.search(r'\)\s+as\s+(\w+)\s*$|^[^(]*?\s+as\s+(\w+)\s*$', declaration, re.IGNORECASE)
    if not m:
        return None
    return m.group(1) or m.group(2)


def _strip_mark(note):
    return note[len('acts: '):] if note.startswith('acts: ') else note


def _ignored(clause):
    """"the window is not looked at" -> "ignores the window"."""
    m = re.fullmatch(r'the (\w+) (?:is|are) not looked at', clause)
    if m:
        return f'ignores its {m.group(1)}'
    if clause == 'stores no argument':
        return 'ignores its arguments'
    return None


_NO_READING = ('there is no reading function: a program can only assign it (what reading it gives '
               'is not defined by this plugin)')


def explain_method(note, declaration, callable_=True, assignable=False):
    """{'text': one sentence for the member table, 'real': summary or None,
    'sets': [(property, value)]} for a method or global method."""
    note = _strip_mark(note or '')
    entry = NOTES.get(note, {})
    clauses = note.split('; ') if note else []
    rtype = result_type(declaration)
    reading = calling = assigning = None
    extra, sets = [], []
    for i, clause in enumerate(clauses):
        m = re.fullmatch(r'returns (.+)', clause)
        s = re.fullmatch(r'sets (\w+) to (-?\d+)', clause)
        if i == 0 and m:
            reading = f'always {value_words(m.group(1), rtype)}'
        elif i == 0 and clause == 'does nothing':
            calling = 'does nothing'
        elif i == 0 and clause == 'no function':
            reading = _NO_READING
        elif i == 0 and s:
            sets.append((s.group(1), s.group(2)))
            calling = f'only sets {s.group(1)} to {s.group(2)}'
            if s.group(2) == '-1':
                calling += ': not available on Windows'
        elif i > 0 and clause == 'assignment does nothing':
            assigning = 'assigning it has no effect'
        elif i > 0 and _ignored(clause):
            extra.append(_ignored(clause))
        elif not entry:
            raise WordingError(f'no words for the note "{note}"')
    if 'read' in entry:
        reading = entry['read']
    if 'call' in entry:
        calling = entry['call']
    if 'assign' in entry:
        assigning = entry['assign']
    if entry.get('sets'):
        sets.extend(entry['sets'])
    parts = [p for p in (reading, calling) if p] + extra
    if assignable and assigning:
        parts.append(assigning)
    if not parts:
        raise WordingError(f'no words for the note "{note}"')
    if not callable_ and reading is None:
        parts.insert(0, _NO_READING)
    return {'text': '; '.join(parts), 'real': entry.get('real'), 'sets': sets}


def explain_property(note, prop, initial=None, set_by=()):
    """{'read', 'assign', 'real'} for a property. `initial` is the value a new instance starts
    with (from the class's constructor note), `set_by` the methods that set the property, as
    [(method name, value)]."""
    note = _strip_mark(note or '')
    entry = NOTES.get(note, {})
    clauses = note.split('; ') if note else []
    read_only = prop['setter'] == 'none'
    start = initial if initial is not None else zero_of(prop['type'])
    reading = assigning = None
    after = []
    for i, clause in enumerate(clauses):
        fixed = re.fullmatch(r"(?:the host's slot, never written|returns): (.+)|returns (.+)", clause)
        slot = (clause in ("the host's slot", 'stored only', 'the host reads the slot',
                           'a slot the host reads and writes itself')
                or re.fullmatch(r'the host keeps it in the \w+ slot at offset \d+', clause)
                or re.fullmatch(r'keeps the single at \d+ bit for bit', clause)
                or re.fullmatch(r'the double at \d+, stored bit for bit', clause)
                or clause.startswith('read by "Run"') or clause.startswith('written by "Run"'))
        assign = re.fullmatch(r'assignment (?:stores it and )?sets (\w+) to (-?[\d.]+)', clause)
        if i == 0 and fixed:
            value = fixed.group(1) or fixed.group(2)
            reading = f'always {value_words(value, prop["type"])}'
        elif i == 0 and slot:
            reading = 'the value your program last assigned'
            if 'bit for bit' in clause:
                reading += ', exactly'
        elif i > 0 and assign:
            assigning = f'stores it and sets {assign.group(1)} to {assign.group(2)}'
        elif i > 0 and clause in ('no function of the library touches it', 'released by the destructor'):
            pass
        elif i > 0 and clause == 'released by "Close"':
            after.append('Close empties it')
        elif not entry:
            raise WordingError(f'no words for the note "{note}"')
    if reading and reading.startswith('the value your program last assigned'):
        changes = [f'{start} for a new instance'] + [f'{m} sets it to {v}' for m, v in set_by]
        reading += f' ({"; ".join(changes)})'
    if 'read' in entry:
        reading = entry['read']
    if 'uses' in entry:
        reading = f'{reading}; {entry["uses"]}'
    elif after:
        reading = f'{reading}; {"; ".join(after)}'
    if 'assign' in entry:
        assigning = entry['assign']
    if read_only:
        assigning = 'not possible: read-only'
    elif assigning is None:
        assigning = 'stores it'
    if reading is None:
        raise WordingError(f'no words for the note "{note}"')
    return {'read': reading, 'assign': assigning, 'real': entry.get('real')}


def explain_class_note(note):
    if note not in CLASS_NOTES:
        raise WordingError(f'no words for the class note "{note}"')
    return CLASS_NOTES[note]


def initial_values(class_note):
    """{property: value} from a constructor note such as "constructor: Lasterror -1, Mode 0"."""
    m = re.match(r'constructor: ([^;]+)', class_note or '')
    if not m:
        return {}
    values = {}
    for part in m.group(1).split(', '):
        name, _, value = part.partition(' ')
        if value:
            values[name] = value
    return values
