#pragma once

/// A python3 script that checks a workspace file given as its argument: the desktop state's
/// elements in their order under the root "Workspace" (among the workspace's own elements), and
/// every "Id" a universal identifier that Python's uuid module accepts. It prints "ok" (or the problems found), then the counts
/// of sheets, stacks, panes and identifiers.
inline constexpr const char* kDesktopShapeScript =
    "import sys, uuid, xml.etree.ElementTree as ET\n"
    "shape = {\n"
    "  'Workspace': ['Sheets', 'CurrentSheet', 'ApplicationWindow'],\n"
    "  'Sheets': None,\n"
    "  'Sheet': ['Name', 'Type', 'Display_Dual_Color', 'Display_Overlapped',\n"
    "            'Display_Pairs_Vectors', 'NbGridX', 'NbGrid', 'Stacks', 'DisplayMassStep',\n"
    "            'UseDisplayMassStep', 'Display_Only_Enabled', 'Display_Transparent_Blink'],\n"
    "  'Stack': ['Name', 'NbGridX', 'NbGrid', 'Gels'],\n"
    "  'Gels/Gel': ['Gel', 'Project', 'GelProject', 'Display'],\n"
    "  'Gel/Gel': ['Id', 'File_Path', 'Type'],\n"
    "  'Project': ['Id'], 'GelProject': ['Id'],\n"
    "  'Display': ['Origin_X', 'Origin_Y', 'Zoom_X', 'Zoom_Y', 'Last_Width', 'Last_Height'],\n"
    "  'ApplicationWindow': ['Left', 'Top', 'Width', 'Height'],\n"
    "}\n"
    "problems = []\n"
    "counts = {'Sheet': 0, 'Stack': 0, 'Gels/Gel': 0, 'Ids': 0}\n"
    "def walk(node, parent):\n"
    "    key = parent + '/' + node.tag if parent + '/' + node.tag in shape else node.tag\n"
    "    if key in counts: counts[key] += 1\n"
    "    children = [c.tag for c in node]\n"
    "    if key == 'Workspace':\n"
    "        children = [c for c in children if c in shape['Workspace']]\n"
    "    if key in ('Sheets', 'Stacks', 'Gels'):\n"
    "        want = {'Sheets': 'Sheet', 'Stacks': 'Stack', 'Gels': 'Gel'}[key]\n"
    "        if any(c != want for c in children): problems.append(key + ': ' + str(children))\n"
    "    elif key in shape and children != shape[key]:\n"
    "        problems.append(key + ': ' + str(children))\n"
    "    if node.tag == 'Id':\n"
    "        counts['Ids'] += 1\n"
    "        try: uuid.UUID(node.text)\n"
    "        except Exception: problems.append('Id: ' + str(node.text))\n"
    "    for c in node: walk(c, node.tag)\n"
    "root = ET.parse(sys.argv[1]).getroot()\n"
    "if root.tag != 'Workspace': problems.append('root ' + root.tag)\n"
    "walk(root, '')\n"
    "print(problems if problems else 'ok', counts['Sheet'], counts['Stack'],\n"
    "      counts['Gels/Gel'], counts['Ids'])\n";
