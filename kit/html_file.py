"""The reference as one self-contained HTML file: Markdown pages rendered and joined, their
heading ids made unique and their links made links inside the file, each table labelled for a
narrow window, a link back to the contents after each part, and, for this tree's index, the field
that narrows its A-to-Z table. refdocs.py gives it this tree's pages, any_plugin.py those of any
plugin.
"""

import html
import re

import program_check
from pages import A_TO_Z, INDEX, DocsError, slug

# No part of the page may be wider than the window, from a phone's 360 px up: long words and
# declarations break where they must (inside a table only names and code, so that no column of
# text shrinks to broken words), so that no table is wider than its column; a table that still
# is scrolls inside its own box, and below 45em every table row becomes a block of "label: value"
# lines. A row the index's filter hides stays hidden in either layout.
#
# Above 45em a table of members (one whose cells hold the anchors that links land on), which fits
# its column there, does not scroll in a box of its own: its heading row then stays at the
# window's top while the table scrolls by, and a link that lands on a member leaves the member's
# row, highlighted, just below it. From 72em, where they fit, the index keeps each name and class
# whole (an overload's parameters wrap between words), and only its last column wraps.
STYLE = """
body { font-family: sans-serif; line-height: 1.4; margin: 0 auto; max-width: 72em; padding: 0 1.5em 3em; \
color: #1b1b1b; }
p, li, h1, h2, h3, h4 { overflow-wrap: anywhere; }
nav { border-bottom: 1px solid #ccc; padding-bottom: 1em; }
nav ul { margin: 0.2em 0; }
nav ul ul { padding-left: 1em; }
nav ul ul li { display: inline; }
nav ul ul li:not(:last-child)::after { content: " \\00b7  "; }
section { border-top: 2px solid #345; margin-top: 2.5em; }
.table { max-width: 100%; overflow-x: auto; margin: 0.5em 0 1em; }
table { border-collapse: collapse; }
th, td { border: 1px solid #bbb; padding: 0.25em 0.5em; text-align: left; vertical-align: top; \
overflow-wrap: break-word; }
td a, td code { overflow-wrap: anywhere; }
th { background: #eef1f4; }
[hidden] { display: none !important; }
.filter { margin: 0.5em 0; }
.filter input { font: inherit; width: 22em; max-width: 100%; box-sizing: border-box; padding: 0.2em 0.4em; }
.back { margin: 1.5em 0 0; font-size: 0.9em; }
code { font-family: monospace; }
h3 { margin-top: 2em; }
a { color: #0b57a4; }
:target, tr:has(> td > a:target), li:has(> a:target) { background: #fff3c4; }
td > a[id], li > a[id] { scroll-margin-top: 0.6em; }
@media (width > 45em) {
  .table:has(td > a[id]) { overflow-x: visible; }
  .table:has(td > a[id]) th { position: sticky; top: 0; white-space: nowrap; }
  td > a[id] { scroll-margin-top: 2.5em; }
  #index-rows td:nth-child(4) { min-width: 6.5em; }
}
@media (min-width: 72em) {
  #index-rows td:nth-child(1) a, #index-rows td:nth-child(3) a { overflow-wrap: normal; }
}
@media (max-width: 45em) {
  body { padding: 0 0.75em 2em; }
  table, tbody, tr, td { display: block; }
  thead { display: none; }
  tr { border: 1px solid #bbb; margin-bottom: 0.5em; padding: 0.25em 0; }
  td { border: none; padding: 0.1em 0.5em; overflow-wrap: anywhere; }
  td[data-label]::before { content: attr(data-label) ": "; font-weight: bold; }
}
""".strip()


def render_markdown(text):
    import markdown
    from markdown.extensions.toc import TocExtension
    return markdown.markdown(text, extensions=['tables', TocExtension(slugify=lambda v, sep: slug(v))],
                             output_format='html')


def page_key(page):
    return 'index' if page == INDEX else page[:-len('.md')]


def is_member_id(anchor_name):
    """Member ids ("Class.Member") are the same in every page and in the one file; heading
    ids never hold a dot."""
    return '.' in anchor_name


def _relink(fragment, key):
    """Heading ids made unique across pages, and links between pages made links inside the one
    file; member ids stay as they are."""
    fragment = re.sub(r' id="([^"]+)"',
                      lambda m: m.group(0) if is_member_id(m.group(1)) else f' id="{key}-{m.group(1)}"', fragment)

    def href(m):
        target = html.unescape(m.group(1))
        page, _, anchor_name = target.partition('#')
        if re.match(r'^[a-z]+:', target):
            raise DocsError(f'a link that leaves the reference: {target}')
        if is_member_id(anchor_name):
            return f' href="#{html.escape(anchor_name)}"'
        other = page_key(page) if page else key
        return f' href="#{other}-{anchor_name}"' if anchor_name else f' href="#{other}"'

    return re.sub(r' href="([^"]+)"', href, fragment)


def _labelled_table(m):
    """A rendered table in its own scrolling box, each cell labelled with its column's heading for
    the narrow layout."""
    table_html = m.group(0)
    labels = [html.escape(re.sub(r'<[^>]+>', '', h).strip(), quote=True)
              for h in re.findall(r'<th>(.*?)</th>', table_html, re.S)]

    def row(r):
        cells = iter(labels)
        return re.sub(r'<td>', lambda _: f'<td data-label="{next(cells, "")}">', r.group(0))

    body = re.sub(r'<tr>.*?</tr>', row, table_html, flags=re.S)
    return f'<div class="table">\n{body}\n</div>'


# The index's filter: hidden until the script below shows it, so that without scripts the page shows
# every row and no field that does nothing. It keeps the rows whose name, kind, class and plugin hold
# every word typed, in any case.
FILTER_FIELD = ('<p class="filter" id="index-filter-box" hidden><label for="index-filter">Show only the rows '
                'whose name, kind, class or plugin holds: </label><input type="search" id="index-filter" '
                'autocomplete="off" spellcheck="false"> <output id="index-filter-count" for="index-filter" '
                'aria-live="polite"></output></p>')
FILTER_SCRIPT = """<script>
(function () {
  var box = document.getElementById('index-filter-box');
  var field = document.getElementById('index-filter');
  var count = document.getElementById('index-filter-count');
  var rows = Array.prototype.slice.call(document.querySelectorAll('#index-rows tbody tr'));
  var keys = rows.map(function (row) {
    return Array.prototype.slice.call(row.cells, 0, 4).map(function (cell) { return cell.textContent; })
      .join(' ').toLowerCase();
  });
  function narrow() {
    var words = field.value.toLowerCase().split(/\\s+/).filter(function (word) { return word; });
    var shown = 0;
    rows.forEach(function (row, i) {
      var match = words.every(function (word) { return keys[i].indexOf(word) >= 0; });
      row.hidden = !match;
      shown += match ? 1 : 0;
    });
    count.textContent = shown + ' of ' + rows.length + ' rows';
  }
  field.addEventListener('input', narrow);
  box.hidden = false;
  narrow();
})();
</script>"""

BACK_LINK = '<p class="back"><a href="#contents">Back to the contents</a></p>'


def _with_back_links(fragment):
    """A link back to the contents at the end of each part of a page: before each of its headings
    of the second and third level, and at its end."""
    # Not between a heading and the one that opens its first part: a part so far holds nothing.
    return re.sub(r'(?<!</h1>\n)(?<!</h2>\n)(?<!</h3>\n)(?=<h[23][ >])', BACK_LINK + '\n', fragment) + '\n' + BACK_LINK


def _with_index_rows(fragment, index_filter):
    """The index with its A-to-Z table in a box the style and the filter's script find by its id;
    with index_filter, the filter's field above it."""
    heading = f'<h2 id="index-{slug(A_TO_Z)}">'
    before, found, after = fragment.partition(heading)
    if not found or '<div class="table">' not in after:
        raise DocsError(f'the index has no table under "{A_TO_Z}"')
    field = FILTER_FIELD + '\n' if index_filter else ''
    after = after.replace('<div class="table">', field + '<div class="table" id="index-rows">', 1)
    return before + found + after


def _with_check_part(toc):
    """The part that checks a program, after the first paragraph of the contents."""
    at = next(i for i, line in enumerate(toc) if line.startswith('<p>')) + 1
    return toc[:at] + [program_check.PART] + toc[at:]


def one_file(title, toc, pages, order, check_data, index_filter=False):
    """The pages named in order as one HTML document, after its table of contents (HTML lines) and
    the part that checks a program (check_data: program_check.check_data); each part of a page ends
    with a link back to the contents. With index_filter, the index's A-to-Z table gets its filter
    field and the script that runs it."""
    body = []
    for page in order:
        key = page_key(page)
        fragment = re.sub(r'<table>.*?</table>', _labelled_table, render_markdown(pages[page]), flags=re.S)
        fragment = _with_back_links(_relink(fragment, key))
        if page == INDEX:
            fragment = _with_index_rows(fragment, index_filter)
        body.append(f'<section id="{key}">\n{fragment}\n</section>')
    if index_filter:
        body.append(FILTER_SCRIPT)
    body.append(program_check.script(check_data))
    return ('<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
            '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
            f'<title>{html.escape(title)}</title>\n'
            f'<style>\n{STYLE}\n{program_check.STYLE}\n</style>\n</head>\n<body>\n' + '\n'.join(_with_check_part(toc)) +
            '\n' + '\n'.join(body) +
            '\n</body>\n</html>\n')
