"""Converts the Markdown of the user guide into one HTML page.

Usage: markdown_to_html.py INPUT.md OUTPUT.html

Takes the subset the guide is written in: ATX headings, paragraphs, bullet and numbered
lists (nested by indentation), indented and fenced code blocks, pipe tables, and inline code,
bold, italic, links and images. Relative links and pictures are kept as written, so the
pictures go beside the page in the same relative places.
"""

import html
import os
import re
import sys

HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
MARKER = re.compile(r"^( {0,3})([-*+]|\d+[.)])( +|$)")
FENCE = re.compile(r"^\s*(```|~~~)")
TABLE_RULE = re.compile(r"^\s*\|?\s*:?-+:?\s*(\|\s*:?-+:?\s*)*\|?\s*$")


def indent_of(line):
    return len(line) - len(line.lstrip(" "))


def dedent(line, width):
    return line[min(width, indent_of(line)):]


def slug(text, taken):
    base = re.sub(r"[^\w\- ]", "", text.lower()).strip().replace(" ", "-") or "section"
    name = base
    number = 1
    while name in taken:
        number += 1
        name = f"{base}-{number}"
    taken.add(name)
    return name


def inline(text):
    """HTML of one run of text; code spans are kept apart before the other marks are read."""
    pieces = []

    def keep(fragment):
        pieces.append(fragment)
        return f"\x00{len(pieces) - 1}\x00"

    text = re.sub(r"(`+)(.+?)\1", lambda m: keep(f"<code>{html.escape(m.group(2).strip())}</code>"),
                  text)
    text = re.sub(
        r"!\[([^\]]*)\]\(([^)\s]+)\)",
        lambda m: keep(f'<img src="{html.escape(m.group(2))}" alt="{html.escape(m.group(1))}">'),
        text)
    text = re.sub(r"\[([^\]]+)\]\(([^)\s]+)\)",
                  lambda m: keep(f'<a href="{html.escape(m.group(2))}">')
                  + m.group(1) + keep("</a>"), text)
    text = html.escape(text, quote=False)
    text = re.sub(r"\*\*(?=\S)(.+?)(?<=\S)\*\*", r"<strong>\1</strong>", text)
    text = re.sub(r"__(?=\S)(.+?)(?<=\S)__", r"<strong>\1</strong>", text)
    text = re.sub(r"(?<![\w*])\*(?=[^\s*])(.+?)(?<=[^\s*])\*(?![\w*])", r"<em>\1</em>", text)
    text = re.sub(r"(?<![\w])_(?=[^\s_])(.+?)(?<=[^\s_])_(?![\w])", r"<em>\1</em>", text)
    return re.sub(r"\x00(\d+)\x00", lambda m: pieces[int(m.group(1))], text)


def table_cells(line):
    line = line.strip()
    if line.startswith("|"):
        line = line[1:]
    if line.endswith("|"):
        line = line[:-1]
    return [cell.strip() for cell in line.split("|")]


def starts_block(line):
    return bool(HEADING.match(line) or MARKER.match(line) or FENCE.match(line))


def list_item(lines, start, indent, width):
    """The lines of the item whose marker is at start, dedented; the index after it."""
    first = lines[start][indent + width:]
    body = [first]
    i = start + 1
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            following = next((l for l in lines[i + 1:] if l.strip()), None)
            if following is None or indent_of(following) < indent + width:
                break
            body.append("")
        elif indent_of(line) >= indent + width:
            body.append(dedent(line, indent + width))
        elif body[-1].strip() and not starts_block(line):
            # A paragraph's lazy continuation.
            body.append(line.strip())
        else:
            break
        i += 1
    return body, i


def blocks(lines, tight, ids):
    out = []
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.strip():
            i += 1
            continue
        fence = FENCE.match(line)
        if fence:
            code = []
            i += 1
            while i < len(lines) and not lines[i].strip().startswith(fence.group(1)):
                code.append(lines[i])
                i += 1
            i += 1
            out.append("<pre><code>" + html.escape("\n".join(code)) + "</code></pre>")
            continue
        if indent_of(line) >= 4:
            code = []
            while i < len(lines) and (not lines[i].strip() or indent_of(lines[i]) >= 4):
                code.append(dedent(lines[i], 4))
                i += 1
            while code and not code[-1].strip():
                code.pop()
            out.append("<pre><code>" + html.escape("\n".join(code)) + "</code></pre>")
            continue
        heading = HEADING.match(line)
        if heading:
            level = len(heading.group(1))
            text = heading.group(2)
            out.append(f'<h{level} id="{slug(text, ids)}">{inline(text)}</h{level}>')
            i += 1
            continue
        marker = MARKER.match(line)
        if marker:
            indent = len(marker.group(1))
            ordered = marker.group(2)[0].isdigit()
            first_number = int(re.match(r"\d*", marker.group(2)).group(0) or 1)
            tag = "ol" if ordered else "ul"
            items = []
            loose = False
            while i < len(lines):
                marker = MARKER.match(lines[i]) if lines[i].strip() else None
                if not marker or len(marker.group(1)) != indent or \
                        marker.group(2)[0].isdigit() != ordered:
                    break
                width = len(marker.group(0)) - indent
                body, after = list_item(lines, i, indent, width)
                items.append(body)
                loose = loose or "" in body
                i = after
                # A blank line between items makes the list loose.
                if i < len(lines) and not lines[i].strip():
                    following = next((k for k in range(i, len(lines)) if lines[k].strip()), None)
                    nxt = MARKER.match(lines[following]) if following is not None else None
                    if nxt and len(nxt.group(1)) == indent:
                        loose = True
                        i = following
            start = f' start="{first_number}"' if ordered and first_number != 1 else ""
            rendered = "".join(f"<li>{blocks(body, not loose, ids)}</li>\n" for body in items)
            out.append(f"<{tag}{start}>\n{rendered}</{tag}>")
            continue
        if "|" in line and i + 1 < len(lines) and TABLE_RULE.match(lines[i + 1]) and \
                "-" in lines[i + 1]:
            head = table_cells(line)
            i += 2
            rows = []
            while i < len(lines) and lines[i].strip() and "|" in lines[i]:
                rows.append(table_cells(lines[i]))
                i += 1
            cells = "".join(f"<th>{inline(c)}</th>" for c in head)
            body = "".join("<tr>" + "".join(f"<td>{inline(c)}</td>" for c in row) + "</tr>\n"
                           for row in rows)
            out.append(f"<table>\n<thead><tr>{cells}</tr></thead>\n<tbody>\n{body}</tbody>\n"
                       "</table>")
            continue
        paragraph = [line.strip()]
        i += 1
        while i < len(lines) and lines[i].strip() and not starts_block(lines[i]):
            paragraph.append(lines[i].strip())
            i += 1
        text = inline("\n".join(paragraph))
        out.append(text if tight else f"<p>{text}</p>")
    return "\n".join(out)


STYLE = """body { font-family: sans-serif; max-width: 60em; margin: 1em auto; padding: 0 1em;
       line-height: 1.4; }
img { max-width: 100%; }
pre { background: #f4f4f4; padding: 0.5em; overflow-x: auto; }
code { font-family: monospace; }
table { border-collapse: collapse; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; }"""


def convert(markdown):
    lines = markdown.expandtabs(4).splitlines()
    title = next((HEADING.match(l).group(2) for l in lines if HEADING.match(l)), "Manual")
    body = blocks(lines, False, set())
    return (f'<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
            f"<title>{html.escape(title)}</title>\n<style>\n{STYLE}\n</style>\n</head>\n"
            f"<body>\n{body}\n</body>\n</html>\n")


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: markdown_to_html.py INPUT.md OUTPUT.html")
    with open(sys.argv[1], encoding="utf-8") as source:
        page = convert(source.read())
    temporary = sys.argv[2] + ".tmp"
    with open(temporary, "w", encoding="utf-8") as target:
        target.write(page)
    os.replace(temporary, sys.argv[2])


if __name__ == "__main__":
    main()
