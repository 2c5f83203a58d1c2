#!/usr/bin/env python3
"""Writes cmake/UnityGroups.cmake: the unity (jumbo) build groups of the sources under src/,
tests/ and bench/. Files of one folder and kind share a group only when their file-local names
(anonymous namespaces, statics, file-scope classes, macros) do not meet, so that a group compiles
as one source. A source in no group (a new one) compiles on its own until this is run again.

Test sources go further: each member of a test group is compiled inside a namespace of its own,
after the headers all members include, so that their helpers may share names. A test source
that has to stay at file scope (see wrap_includes) is grouped as the other sources are.

    scripts/unity_groups.py [--size N]
"""
import argparse
import collections
import os
import re

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ('src', 'tests', 'bench')
# Sources kept out of every group: each needs to be compiled on its own (see the reason).
ALONE = {
    # Its helper Sheet() meets a class that headers only declare ahead.
    'tests/project/NClassTest.cpp',
    # Its helper DragAndDrop() meets a namespace of the program's headers.
    'tests/app/SheetChromeProgramGuiTest.cpp',
}

KEYWORDS = set('''alignas alignof and asm auto bool break case catch char char8_t char16_t
char32_t class concept const consteval constexpr constinit const_cast continue co_await co_return
co_yield decltype default delete do double dynamic_cast else enum explicit export extern false
float for friend goto if inline int long mutable namespace new noexcept not nullptr operator or
private protected public register reinterpret_cast requires return short signed sizeof static
static_assert static_cast struct switch template this thread_local throw true try typedef typeid
typename union unsigned using virtual void volatile wchar_t while final override'''.split())
# Marks a type's name (a class, an enumeration, an alias), and a header's function body.
TYPE = 'type '
DEFINED = TYPE
# Test macros whose first argument names what they define.
NAMING_MACROS = re.compile(r'^(MATCHER(_P\d*)?|ACTION(_P\d*)?)$')

TOKEN = re.compile(r'''
    (?P<raw>R"(?P<delim>[^(\s]*)\((?:.|\n)*?\)(?P=delim)")
  | (?P<str>"(?:\\.|[^"\\\n])*")
  | (?P<chr>'(?:\\.|[^'\\\n])*')
  | (?P<lcomment>//[^\n]*)
  | (?P<bcomment>/\*(?:.|\n)*?\*/)
  | (?P<pp>^[ \t]*\#(?:\\\n|[^\n])*)
  | (?P<num>\.?\d(?:[\w.']|[eEpP][+-])*)
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<scope>::)
  | (?P<punct>\S)
''', re.VERBOSE | re.MULTILINE)


def tokens(text):
    for match in TOKEN.finditer(text):
        kind = match.lastgroup
        if kind in ('lcomment', 'bcomment', 'delim'):
            continue
        if kind == 'raw':
            kind = 'str'
        yield kind, match.group(kind)


def file_local_names(path):
    """Names a source declares outside functions and classes that may meet another source's."""
    with open(path, encoding='utf-8', errors='replace') as source:
        text = source.read()
    header = path.endswith('.h')
    names = set()
    includes = []  # (header, the macros defined where it is included)
    defines = set()
    # Scopes: ('ns', name) for namespaces ('' for anonymous), ('block', None) for the rest.
    scopes = []
    statement = []  # tokens of the current declaration at namespace scope
    pending_namespace = None
    enum_body = False
    for kind, value in tokens(text):
        at_namespace = all(scope[0] == 'ns' for scope in scopes)
        if kind == 'pp':
            define = re.match(r'\s*#\s*define\s+(\w+)', value)
            undef = re.match(r'\s*#\s*undef\s+(\w+)', value)
            include = re.match(r'\s*#\s*include\s+"([^"]+)"', value)
            if define:
                defines.add(define.group(1))
            elif undef:
                defines.discard(undef.group(1))
            elif include:
                includes.append((include.group(1), ','.join(sorted(defines))))
            continue
        if not at_namespace:
            if value == '{':
                scopes.append(('block', None))
            elif value == '}':
                closed = scopes.pop()
                if all(scope[0] == 'ns' for scope in scopes):
                    enum_body = False
                    # A function's body ends its definition; a class or initialiser goes on.
                    statement = [] if closed[1] else statement + ['{}']
            elif enum_body and kind == 'ident':
                names.add(prefix(scopes[:-1]) + value)
            continue
        if value == '{':
            if pending_namespace is not None:
                scopes.append(('ns', pending_namespace))
                pending_namespace = None
                statement = []
                continue
            declare(statement, scopes, names, header, True)
            enum_body = is_unscoped_enum(statement)
            body = '(' in statement and (
                '=' not in statement or statement.index('(') < statement.index('='))
            scopes.append(('block', body))
            continue
        if value == '}':
            if scopes:
                scopes.pop()
            statement = []
            continue
        if value == ';':
            if not is_forward(statement):
                declare(statement, scopes, names, header, False)
            statement = []
            continue
        if kind == 'ident' and value == 'namespace' and not statement_has_using(statement):
            pending_namespace = ''
            continue
        if pending_namespace is not None:
            if kind == 'ident' or value == '::':
                pending_namespace += value
                continue
            if value == '=':  # namespace alias
                names.add(prefix(scopes) + pending_namespace)
                pending_namespace = None
                continue
        statement.append(value)
    # A macro left defined reaches the sources after it.
    names.update('#' + macro for macro in defines)
    return names, includes


def statement_has_using(statement):
    return bool(statement) and statement[-1] == 'using'


def is_forward(statement):
    """A class declared ahead of its definition ("class NView;")."""
    keys = [token for token in statement if token not in ('template', 'typename')]
    return len(statement) >= 2 and statement[-2] in ('class', 'struct', 'union') \
        and '{}' not in statement and '<' not in statement[-2:] or \
        (len(keys) >= 2 and keys[0] == 'enum' and '{}' not in statement and '=' not in statement)


def prefix(scopes):
    return ''.join((scope[1] or '(anon)') + '::' for scope in scopes if scope[0] == 'ns')


def is_unscoped_enum(statement):
    return 'enum' in statement and 'class' not in statement and 'struct' not in statement


def declare(statement, scopes, names, header, defining):
    """Adds the name a namespace-scope declaration or definition introduces."""
    if not statement:
        return
    base = prefix(scopes)
    first = statement[0]
    if first == 'using':
        if len(statement) > 2 and statement[2] == '=':
            names.add(TYPE + base + statement[1])
        return
    if first in ('static_assert', 'extern', 'friend'):
        return
    # Class, struct, union, enum names.
    for i, token in enumerate(statement):
        if token in ('class', 'struct', 'union', 'enum') and i + 1 < len(statement):
            j = i + 1
            if statement[j] in ('class', 'struct'):
                j += 1
            if j < len(statement) and re.match(r'[A-Za-z_]\w*$', statement[j]) \
                    and statement[j] not in KEYWORDS:
                # A template's parameter ("template <class T>") names nothing here.
                if not (statement[0] == 'template' and inside_angles(statement, i)):
                    names.add(TYPE + base + statement[j])
                    return
    if NAMING_MACROS.match(first) and len(statement) > 2:
        names.add(base + statement[2])
        return
    if re.match(r'^[A-Z][A-Z0-9_]*$', first) and len(statement) > 1 and statement[1] == '(':
        return  # a macro's use (TEST, TEST_F, INSTANTIATE_TEST_SUITE_P ...)
    # A function or variable: the last name before the first '(', '=', '[' or '{}' at depth 0.
    # A qualified name ("NString::Free") defines a member declared elsewhere.
    depth = 0
    last = None
    previous = None
    for token in statement:
        if token == '<':
            depth += 1
        elif token == '>' and depth > 0:
            depth -= 1
        elif depth == 0 and token in ('(', '=', '[', '{}'):
            break
        elif re.match(r'[A-Za-z_]\w*$', token) and token not in KEYWORDS:
            last = None if previous in ('::', '~') else token
        elif token == 'operator':
            return
        previous = token
    # Outside an anonymous namespace only statics and constants are file-local: a function or
    # variable of another linkage is the only one of its name in a program.
    if not last:
        return
    if header:
        names.add((DEFINED if defining else '') + base + last)
    elif '(anon)' in base or 'static' in statement or (
            ('const' in statement or 'constexpr' in statement) and '(' not in statement):
        names.add(base + last)


def inside_angles(statement, index):
    depth = 0
    for token in statement[:index]:
        if token == '<':
            depth += 1
        elif token == '>':
            depth -= 1
    return depth > 0


class Sources:
    """The names each source brings into a unity group, with where each comes from: its own, or
    a header's (a file-local helper may share its name with a class or function of a header that
    another source includes). A header included under a macro of the source's own (a renamed
    class) differs from its plain include.
    """

    def __init__(self):
        self.headers = collections.defaultdict(list)
        for top in ('tests', 'bench'):
            for folder, _, files in os.walk(os.path.join(ROOT, top)):
                for name in files:
                    if name.endswith('.h'):
                        self.headers[name].append(os.path.join(folder, name))
        self.parsed = {}

    def parse(self, path):
        if path not in self.parsed:
            self.parsed[path] = file_local_names(path)
        return self.parsed[path]

    def resolve(self, including, header):
        if '/' in header and not header.startswith('.'):
            in_src = os.path.join(ROOT, 'src', header)
            return [in_src] if os.path.exists(in_src) else []
        beside = os.path.normpath(os.path.join(os.path.dirname(including), header))
        if os.path.exists(beside):
            return [beside]
        return self.headers.get(os.path.basename(header), [])

    def names(self, path, wrapped=False):
        """{name: origin} for a source and the test headers it includes; for a wrapped member, what
        meets at file scope: the headers' types and macros, each from its file, the headers'
        functions (overloads) and its own."""
        result = {}
        seen = set()

        def visit(file, origin_of_own):
            own, includes = self.parse(file)
            for name in own:
                # Names meet whatever their namespaces: a using-directive may join them.
                is_type = name.startswith(TYPE)
                name = name[len(TYPE):] if is_type else name
                name = name.split('::')[-1]
                # Headers' functions of one name are overloads that compile together already,
                # and so do the program's types of one name in their namespaces; test helpers
                # defined with one name in two headers do not.
                origin = origin_of_own
                if wrapped:
                    # A member's own function still meets a header's of its name through
                    # argument-dependent lookup; types and macros meet as before.
                    if name.startswith('#'):
                        result.setdefault(name, set()).add(origin)
                    elif origin == path:
                        if not is_type:
                            result.setdefault(name, set()).add('own')
                    elif origin.startswith(os.path.join(ROOT, 'src')):
                        result.setdefault(name, set()).add('the program')
                    else:
                        result.setdefault(name, set()).add(origin if is_type else 'a header')
                    continue
                if origin.endswith('.h') and not name.startswith('#') and (
                        not is_type or origin.startswith(os.path.join(ROOT, 'src'))):
                    origin = 'a header'
                result.setdefault(name, set()).add(origin)
            for header, macros in includes:
                for found in self.resolve(file, header):
                    result.setdefault('include ' + found, set()).add(macros)
                    if found not in seen:
                        seen.add(found)
                        visit(found, found)

        visit(path, path)
        return result


def meet(group_names, names):
    """Whether a source's names meet a group's: one name from two sources or headers (two test
    headers may each define a helper of one name), or one header included in two ways."""
    for name, origins in names.items():
        theirs = group_names.get(name)
        if not theirs:
            continue
        if len(theirs | origins) > 1:
            return True
    return False


WRAPPED_KINDS = ('test', 'gui')
NAMED_NAMESPACE = re.compile(r'^\s*(inline\s+)?namespace\s+[A-Za-z_][\w:]*\s*(\{|$)')
INCLUDE = re.compile(r'^\s*#\s*include\s+([<"])([^>"]+)[>"]')
CLASS = re.compile(r'\s*(?:struct|class)\s+(\w+)\b')


_befriended = None


def befriended():
    """The classes the program's headers name as friends."""
    global _befriended
    if _befriended is None:
        _befriended = set()
        for folder, _, files in os.walk(os.path.join(ROOT, 'src')):
            for name in files:
                if name.endswith('.h'):
                    with open(os.path.join(folder, name), encoding='utf-8',
                              errors='replace') as header:
                        _befriended.update(re.findall(r'friend\s+(?:class|struct)\s+(\w+)',
                                                      header.read()))
    return _befriended


def wrap_includes(path):
    """The includes a test source's wrapped member needs before its namespace, each as
    '<header>', 'q:header' (found on the include path) or 'r:path' (beside the source, from the
    root); None when the source must stay at file scope (it defines a named namespace, a
    specialisation, a main or a class the program befriends, declares an outside name, or
    includes under conditions or macros of its own)."""
    with open(path, encoding='utf-8', errors='replace') as source:
        lines = source.read().split('\n')
    entries = []
    depth = 0
    defined = False
    for line in lines:
        directive = re.match(r'\s*#\s*(\w+)', line)
        if directive:
            word = directive.group(1)
            if word in ('if', 'ifdef', 'ifndef'):
                depth += 1
            elif word == 'endif':
                depth -= 1
            elif word == 'define':
                defined = True
            include = INCLUDE.match(line)
            if include:
                if depth or defined or include.group(2).endswith(('.cpp', '.inc')):
                    return None
                header = include.group(2)
                if include.group(1) == '<':
                    entries.append('<%s>' % header)
                else:
                    beside = os.path.normpath(os.path.join(os.path.dirname(path), header))
                    entries.append('r:' + os.path.relpath(beside, ROOT)
                                   if os.path.exists(beside) else 'q:' + header)
            continue
        defined_class = CLASS.match(line)
        if NAMED_NAMESPACE.match(line) or re.match(r'\s*template\s*<\s*>', line) \
                or re.match(r'\s*extern\s+(?!"C")', line) \
                or re.match(r'\s*(int|auto)\s+main\s*\(', line) \
                or defined_class and defined_class.group(1) in befriended():
            return None
    return entries


def kind_of(name):
    if name.endswith('GuiTest.cpp'):
        return 'gui'
    if name.endswith('Test.cpp'):
        return 'test'
    return 'other'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--size', type=int, default=12, help='sources per group at most')
    args = parser.parse_args()
    folders = collections.defaultdict(list)
    for top in FOLDERS:
        for folder, subfolders, files in os.walk(os.path.join(ROOT, top)):
            subfolders.sort()
            for name in sorted(files):
                if name.endswith('.cpp'):
                    path = os.path.relpath(os.path.join(folder, name), ROOT)
                    if path not in ALONE:
                        folders[(os.path.dirname(path), kind_of(name))].append(path)
    sources = Sources()
    lines = []
    for (folder, kind), paths in sorted(folders.items()):
        groups = []  # [paths, {name: origins}, includes of a wrapped group or None]
        for path in paths:
            includes = wrap_includes(os.path.join(ROOT, path)) \
                if kind in WRAPPED_KINDS else None
            names = sources.names(os.path.join(ROOT, path), includes is not None)
            for group in groups:
                if len(group[0]) < args.size and (group[2] is None) == (includes is None) \
                        and not meet(group[1], names):
                    break
            else:
                group = [[], {}, None if includes is None else []]
                groups.append(group)
            group[0].append(path)
            for name, origins in names.items():
                group[1].setdefault(name, set()).update(origins)
            if includes is not None:
                group[2].extend(entry for entry in includes if entry not in group[2])
        label = folder.replace('/', '_')
        for number, (members, _, includes) in enumerate(groups):
            if len(members) < 2:
                continue
            name = '%s_%s%d' % (label, kind, number)
            for path in members:
                lines.append('set(SPX_UNITY_%s %s)' % (path, name))
            if includes is not None:
                lines.append('set(SPX_UNITY_PRELUDE_%s %s)' % (name, ' '.join(includes)))
    with open(os.path.join(ROOT, 'cmake', 'UnityGroups.cmake'), 'w') as out:
        out.write('# The unity build groups of the sources, written by scripts/unity_groups.py.\n')
        out.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
