"""The part "Check a program" of the one HTML file: a program author pastes a program, or chooses its
source files, and sees every use of the plugins' members in it, with the words of each member's row.
The script that reads the source is program_check.js, beside this file; its data is written here,
from the same records as the page's rows, and it takes each member's words from its row when it
checks. Hidden until the script shows it, as the index's filter is: without scripts the page shows
no form that does nothing.
"""

import collections
import json
import os

from pages import declared_result, member_name

SCRIPT_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'program_check.js')

PART = """<div id="check" class="check" hidden>
<h2>Check a program</h2>
<p>Paste a program's source, or choose its source files: the check lists every use in it of the plugins'
members, each with what it does on Windows, from its row in this file. The source is read in this page: nothing
leaves it.</p>
<p><label for="check-source">Source:</label><br>
<textarea id="check-source" rows="8" spellcheck="false" autocomplete="off"></textarea></p>
<p><label for="check-files">Or its files: </label><input type="file" id="check-files" multiple>
<button type="button" id="check-run">Check</button></p>
<p id="check-message" role="status" aria-live="polite"></p>
<div id="check-result" hidden>
<p id="check-summary"></p>
<p id="check-showing"></p>
<p><button type="button" id="check-copy">Copy as text</button></p>
<textarea id="check-text" rows="8" readonly hidden aria-label="The table as text"></textarea>
<div class="table">
<table id="check-table">
<thead><tr><th>File:line</th><th>Written</th><th>Member</th><th>On Windows</th></tr></thead>
<tbody></tbody>
</table>
</div>
</div>
</div>"""

STYLE = """
.check textarea { font-family: monospace; width: 100%; box-sizing: border-box; }
.check td code { overflow-wrap: anywhere; }
@media (min-width: 45em) { .check td a { overflow-wrap: normal; } .check td[data-label="Written"] { min-width: 14em; } }
""".strip()


# Where a member's words are in its row, by the heading of their column: a property's for reading
# and for assigning, every other member's; and the words of a member without a row.
Words = collections.namedtuple('Words', 'read assign words unlisted')


def check_data(owners, global_members, groups, words):
    """The data of the check, as JSON that is safe inside a script element.

    owners: [(class or host class record, [member])]; global_members: [member]; a member is (kind
    'p', 'm' or 'e', its record, the id of its row, its group); groups: [(key, words for one use,
    words for several)], the first the group that wins when the overloads of one name differ."""
    keys = [key for key, _, _ in groups]
    type_names = {owner['name'] for owner, _ in owners}

    def row(owner_index, owner, member):
        kind, record, member_id, group = member
        name = record['name'] if kind == 'p' else member_name(record)
        gives = record['type'] if kind == 'p' else declared_result(record) if kind == 'm' else None
        # An id that is "Owner.Name" is left for the script to make.
        shown_id = '' if member_id == f'{owner}.{name}' else member_id
        return [owner_index, kind, name, shown_id, keys.index(group), gives if gives in type_names else '']

    members = [row(i, owner['name'], m) for i, (owner, items) in enumerate(owners) for m in items]
    members += [row(-1, None, m) for m in global_members]
    data = {'groups': [list(g) for g in groups],
            'cells': {'read': words.read, 'assign': words.assign, 'words': words.words},
            'unlisted': words.unlisted,
            'owners': [[owner['name'], owner.get('superclass') or ''] for owner, _ in owners],
            'members': members}
    text = json.dumps(data, separators=(',', ':'), ensure_ascii=True)
    # Nothing in it can end the script element or open markup.
    return text.replace('<', '\\u003c').replace('>', '\\u003e').replace('&', '\\u0026')


def script(data_json):
    with open(SCRIPT_FILE, encoding='utf-8') as f:
        code = f.read()
    return (f'<script type="application/json" id="check-data">{data_json}</script>\n'
            f'<script>\n{code}</script>')
