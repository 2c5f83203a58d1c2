// Written by scripts/make_command_icons.py; change the drawings there.
#include "resources/CommandPictograms.h"

#include <algorithm>
#include <iterator>

namespace
{
// The entries must stay in ascending order of identifier, because Find searches by halving; a
// misplaced entry could be missed. The second field is an icon name in the freedesktop style,
// empty where there is none; several entries may share one, as 318, 335 and 426 do. The adjacent
// literals of an entry join into one SVG text with a 16 x 16 view box. The "svg" delimiter is
// needed since text such as translate(1 0)"> contains the two characters that would end a plain
// raw string.
constexpr CommandPictogram kPictograms[] = {
    // save
    {306, "document-save",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="15" height="15" fill="#3465a4"/>)svg"
     R"svg(<rect x="3.5" y="0.5" width="9" height="6" fill="#ffffff"/>)svg"
     R"svg(<rect x="8.5" y="2" width="2" height="3" fill="#babdb6" stroke="none"/>)svg"
     R"svg(<rect x="2.5" y="9.5" width="11" height="6" fill="#ffffff"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // open project; add MS data
    {307, "folder-open",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M0.5 2.5h5l1.5 1.5h6.5v9h-13z" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M0.5 13.5l2.5-7h12.5l-2.5 7z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // undo move or zoom
    {309, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M10.5 10.5L14 14" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M10.5 10.5L14 14" fill="none" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(<circle cx="6.5" cy="6.5" r="5.5" fill="#ffffff"/>)svg"
     R"svg(<path d="M3 6.5l3.5-3.5v2h3.5v3h-3.5v2z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // remove project
    {311, "edit-delete",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M0.5 2.5h5l1.5 1.5h6.5v9h-13z" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke="#cc0000" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // close sheet
    {313, "window-close",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="12" fill="#ffffff"/>)svg"
     R"svg(<rect x="2.0" y="2.0" width="4.0" height="3.5" fill="#9fbfe6" stroke="#3465a4"/>)svg"
     R"svg(<rect x="2.0" y="7.5" width="4.0" height="3.5" fill="#9fbfe6" stroke="#3465a4"/>)svg"
     R"svg(<rect x="8.0" y="2.0" width="4.0" height="3.5" fill="#9fbfe6" stroke="#3465a4"/>)svg"
     R"svg(<rect x="8.0" y="7.5" width="4.0" height="3.5" fill="#9fbfe6" stroke="#3465a4"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke="#cc0000" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // copy
    {315, "edit-copy",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M0.5 0.5h6l3 3v8h-9z" fill="#ffffff"/>)svg"
     R"svg(<path d="M6.5 0.5v3h3" fill="none"/>)svg"
     R"svg(<path d="M6.5 4.5h6l3 3v8h-9z" fill="#ffffff"/>)svg"
     R"svg(<path d="M12.5 4.5v3h3" fill="none"/>)svg"
     R"svg(<path d="M8.5 9.5h5" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<path d="M8.5 11.5h5" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<path d="M8.5 13.5h5" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // cut
    {316, "edit-cut",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M4.5 1.5L10 10M11.5 1.5L6 10" fill="none" stroke-width="1.5"/>)svg"
     R"svg(<circle cx="4" cy="12.5" r="2.5" fill="#ffffff" stroke="#cc0000"/>)svg"
     R"svg(<circle cx="12" cy="12.5" r="2.5" fill="#ffffff" stroke="#cc0000"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // paste
    {317, "edit-paste",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="1.5" y="1.5" width="12" height="14" fill="#babdb6"/>)svg"
     R"svg(<rect x="4.5" y="0.5" width="6" height="3" fill="#ffffff"/>)svg"
     R"svg(<rect x="3.5" y="4.5" width="8" height="9" fill="#ffffff"/>)svg"
     R"svg(<path d="M7.5 6.5h5l3 3v6h-8z" fill="#ffffff"/>)svg"
     R"svg(<path d="M12.5 6.5v3h3" fill="none"/>)svg"
     R"svg(<path d="M9.5 10.5h4" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<path d="M9.5 12.5h4" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<path d="M9.5 14.5h4" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // print
    {318, "document-print",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="3.5" y="0.5" width="9" height="6" fill="#ffffff"/>)svg"
     R"svg(<rect x="0.5" y="5.5" width="15" height="6" fill="#babdb6"/>)svg"
     R"svg(<rect x="3.5" y="9.5" width="9" height="5.5" fill="#ffffff"/>)svg"
     R"svg(<rect x="12" y="7" width="2" height="1" fill="#3465a4" stroke="none"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // load bookmark
    {319, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<g transform="translate(1 0)">)svg"
     R"svg(<path d="M0.5 0.5h8v13l-4-3.5-4 3.5z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(<g transform="translate(3 3)">)svg"
     R"svg(<path d="M0.5 4.5h6v-4l6 6-6 6v-4h-6z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // about
    {321, "help-about",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<circle cx="8" cy="8" r="7.5" fill="#3465a4"/>)svg"
     R"svg(<circle cx="8" cy="4.5" r="1.2" fill="#ffffff" stroke="none"/>)svg"
     R"svg(<rect x="7" y="6.5" width="2" height="6" fill="#ffffff" stroke="none"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // history
    {323, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<circle cx="8" cy="8" r="7" fill="#ffffff"/>)svg"
     R"svg(<path d="M8 3.5V8l3 2" fill="none" stroke-width="1.5"/>)svg"
     R"svg(<circle cx="8" cy="8" r="1" fill="#3465a4" stroke="none"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // open files
    {331, "document-open",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M4.5 0.5h6l3 3v7h-9z" fill="#ffffff"/>)svg"
     R"svg(<path d="M10.5 0.5v3h3" fill="none"/>)svg"
     R"svg(<path d="M0.5 2.5h5l1.5 1.5h6.5v9h-13z" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M0.5 13.5l2.5-7h12.5l-2.5 7z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // print images
    {335, "document-print",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="3.5" y="0.5" width="9" height="6" fill="#ffffff"/>)svg"
     R"svg(<rect x="0.5" y="5.5" width="15" height="6" fill="#babdb6"/>)svg"
     R"svg(<rect x="3.5" y="9.5" width="9" height="5.5" fill="#ffffff"/>)svg"
     R"svg(<ellipse cx="8" cy="12" rx="2" ry="1.5" fill="#3465a4"/>)svg"
     R"svg(<rect x="12" y="7" width="2" height="1" fill="#3465a4" stroke="none"/>)svg"
     R"svg(<ellipse cx="7" cy="3" rx="1.8" ry="1.3" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // redo
    {337, "edit-redo",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<g transform="matrix(-1 0 0 1 16 0)">)svg"
     R"svg(<path d="M13 13V8.5c0-2.5-1.5-4-4-4H5" fill="none" stroke-width="3.8" stroke-linecap="square"/>)svg"
     R"svg(<path d="M13 13V8.5c0-2.5-1.5-4-4-4H5" fill="none" stroke="#3465a4" stroke-width="1.8" stroke-linecap="square"/>)svg"
     R"svg(<path d="M6 0.5L1.5 4.5 6 8.5z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // expanded view
    {340, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="1.5" width="15" height="13" fill="#ffffff"/>)svg"
     R"svg(<rect x="0.5" y="1.5" width="15" height="2" fill="#3465a4"/>)svg"
     R"svg(<path d="M6.5 3.5v10.5" fill="none" stroke-width="1"/>)svg"
     R"svg(<rect x="1.5" y="4.5" width="2" height="2" fill="#3465a4" stroke="none"/>)svg"
     R"svg(<rect x="3" y="7.5" width="2" height="2" fill="#3465a4" stroke="none"/>)svg"
     R"svg(<rect x="3" y="10.5" width="2" height="2" fill="#3465a4" stroke="none"/>)svg"
     R"svg(<path d="M7 6.5h8M7 9.5h8M7 12.5h8M10.5 4v10" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // save all
    {342, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="4.5" y="0.5" width="11" height="11" fill="#9fbfe6"/>)svg"
     R"svg(<rect x="0.5" y="4.5" width="11" height="11" fill="#3465a4"/>)svg"
     R"svg(<rect x="3" y="4.5" width="6" height="4" fill="#ffffff"/>)svg"
     R"svg(<rect x="2.5" y="11.5" width="7" height="4" fill="#ffffff"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // options
    {347, "preferences-system",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M1 3.5h14M1 8.5h14M1 13.5h14" fill="none" stroke-width="1"/>)svg"
     R"svg(<rect x="3.5" y="1.5" width="3" height="4" fill="#3465a4"/>)svg"
     R"svg(<rect x="9.5" y="6.5" width="3" height="4" fill="#3465a4"/>)svg"
     R"svg(<rect x="5.5" y="11.5" width="3" height="4" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // undo
    {349, "edit-undo",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M13 13V8.5c0-2.5-1.5-4-4-4H5" fill="none" stroke-width="3.8" stroke-linecap="square"/>)svg"
     R"svg(<path d="M13 13V8.5c0-2.5-1.5-4-4-4H5" fill="none" stroke="#3465a4" stroke-width="1.8" stroke-linecap="square"/>)svg"
     R"svg(<path d="M6 0.5L1.5 4.5 6 8.5z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // contrast mapping
    {361, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<circle cx="8" cy="8" r="7" fill="#ffffff"/>)svg"
     R"svg(<path d="M8 1a7 7 0 0 1 0 14z" fill="#2e3436" stroke="none"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // user manual
    {379, "help-contents",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M8 3.5C6 2 3 1.5 0.5 2v11c2.5-0.5 5.5 0 7.5 1.5z" fill="#ffffff"/>)svg"
     R"svg(<path d="M8 3.5c2-1.5 5-2 7.5-1.5v11c-2.5-0.5-5.5 0-7.5 1.5z" fill="#9fbfe6"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // 3D view
    {383, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M8 0.5l7 3.5-7 3.5-7-3.5z" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M1 4v8l7 3.5v-8z" fill="#3465a4"/>)svg"
     R"svg(<path d="M15 4v8l-7 3.5v-8z" fill="#ffffff"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // profiles
    {384, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="10" height="10" fill="#ffffff"/>)svg"
     R"svg(<ellipse cx="5.5" cy="5.5" rx="2.5" ry="2" fill="#3465a4"/>)svg"
     R"svg(<rect x="11.5" y="0.5" width="4" height="10" fill="#babdb6"/>)svg"
     R"svg(<rect x="0.5" y="11.5" width="10" height="4" fill="#babdb6"/>)svg"
     R"svg(<path d="M1.5 15h2.5l1.5-3 1.5 3h2.5" fill="none" stroke="#3465a4" stroke-width="1"/>)svg"
     R"svg(<path d="M15 1.5v2.5l-3 1.5 3 1.5v2.5" fill="none" stroke="#3465a4" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // overview
    {385, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="15" height="15" fill="#ffffff"/>)svg"
     R"svg(<rect x="1.5" y="1.5" width="7" height="6" fill="#babdb6"/>)svg"
     R"svg(<rect x="3.5" y="3.5" width="3" height="2" fill="#ffffff" stroke="#3465a4"/>)svg"
     R"svg(<ellipse cx="11" cy="11" rx="2.5" ry="2" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // create bookmark
    {387, "bookmark-new",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<g transform="translate(1 0)">)svg"
     R"svg(<path d="M0.5 0.5h8v13l-4-3.5-4 3.5z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(<path d="M10.5 8.5h3v2h2v3h-2v2h-3v-2h-2v-3h2z" fill="#4e9a06"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // delete bookmark
    {388, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<g transform="translate(1 0)">)svg"
     R"svg(<path d="M0.5 0.5h8v13l-4-3.5-4 3.5z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke="#cc0000" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // switch
    {397, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<g transform="translate(2 -0.5)">)svg"
     R"svg(<path d="M0.5 4.5h6v-4l6 6-6 6v-4h-6z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(<g transform="matrix(-1 0 0 1 16 0)">)svg"
     R"svg(<g transform="translate(2 5.5)">)svg"
     R"svg(<path d="M0.5 4.5h6v-4l6 6-6 6v-4h-6z" fill="#9fbfe6"/>)svg"
     R"svg(</g>)svg"
     R"svg(</g>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // previous MS-Run
    {411, "go-previous",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<g transform="matrix(-1 0 0 1 16 0)">)svg"
     R"svg(<g transform="translate(1.5 2)">)svg"
     R"svg(<path d="M0.5 4.5h6v-4l6 6-6 6v-4h-6z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</g>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // next MS-Run
    {413, "go-next",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<g transform="translate(1.5 2)">)svg"
     R"svg(<path d="M0.5 4.5h6v-4l6 6-6 6v-4h-6z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // redo move or zoom
    {414, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M10.5 10.5L14 14" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M10.5 10.5L14 14" fill="none" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(<circle cx="6.5" cy="6.5" r="5.5" fill="#ffffff"/>)svg"
     R"svg(<path d="M10 6.5l-3.5-3.5v2h-3.5v3h3.5v2z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // delete matches
    {419, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M3 10L11 3" fill="none" stroke-width="1.5"/>)svg"
     R"svg(<ellipse cx="3" cy="10" rx="2.5" ry="2.5" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="11" cy="3.5" rx="2.5" ry="2.5" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke="#cc0000" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // add matches
    {420, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M3 10L11 3" fill="none" stroke-width="1.5"/>)svg"
     R"svg(<ellipse cx="3" cy="10" rx="2.5" ry="2.5" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="11" cy="3.5" rx="2.5" ry="2.5" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M10.5 8.5h3v2h2v3h-2v2h-3v-2h-2v-3h2z" fill="#4e9a06"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // delete peaks
    {421, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<ellipse cx="6" cy="6" rx="5" ry="4" fill="#3465a4"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke="#cc0000" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // delete annotations
    {422, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<g transform="translate(1 1)">)svg"
     R"svg(<path d="M1.5 0.5v13" fill="none" stroke-width="1"/>)svg"
     R"svg(<path d="M2 1.5h7.5l-2 2.5 2 2.5h-7.5z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke="#cc0000" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // add annotation
    {423, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<g transform="translate(1 1)">)svg"
     R"svg(<path d="M1.5 0.5v13" fill="none" stroke-width="1"/>)svg"
     R"svg(<path d="M2 1.5h7.5l-2 2.5 2 2.5h-7.5z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(<path d="M10.5 8.5h3v2h2v3h-2v2h-3v-2h-2v-3h2z" fill="#4e9a06"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // printer setup
    {424, "document-page-setup",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M0.5 0.5h8l3 3v11h-11z" fill="#ffffff"/>)svg"
     R"svg(<path d="M8.5 0.5v3h3" fill="none"/>)svg"
     R"svg(<path d="M4.5 12.5v-6l6 6z" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M9 15.5l0.5-2.5 5-5 2 2-5 5z" fill="#f57900"/>)svg"
     R"svg(<path d="M9 15.5l0.5-2.5 2 2z" fill="none" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // close all
    {425, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="3.5" y="0.5" width="12" height="10" fill="#ffffff"/>)svg"
     R"svg(<rect x="3.5" y="0.5" width="12" height="2" fill="#3465a4"/>)svg"
     R"svg(<rect x="0.5" y="3.5" width="12" height="10" fill="#ffffff"/>)svg"
     R"svg(<rect x="0.5" y="3.5" width="12" height="2" fill="#3465a4"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke="#cc0000" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // print sheet
    {426, "document-print",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="3.5" y="0.5" width="9" height="6" fill="#ffffff"/>)svg"
     R"svg(<rect x="0.5" y="5.5" width="15" height="6" fill="#babdb6"/>)svg"
     R"svg(<rect x="3.5" y="9.5" width="9" height="5.5" fill="#ffffff"/>)svg"
     R"svg(<rect x="6" y="11" width="1.5" height="1.5" fill="#3465a4" stroke="none"/>)svg"
     R"svg(<rect x="8.5" y="11" width="1.5" height="1.5" fill="#3465a4" stroke="none"/>)svg"
     R"svg(<rect x="12" y="7" width="2" height="1" fill="#3465a4" stroke="none"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // stacked layout
    {458, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="8" height="8" fill="#9fbfe6"/>)svg"
     R"svg(<rect x="3.5" y="3.5" width="8" height="8" fill="#9fbfe6"/>)svg"
     R"svg(<rect x="6.5" y="6.5" width="8" height="8" fill="#9fbfe6"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // tiled layout
    {459, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="7" height="7" fill="#9fbfe6"/>)svg"
     R"svg(<rect x="8.5" y="0.5" width="7" height="7" fill="#9fbfe6"/>)svg"
     R"svg(<rect x="0.5" y="8.5" width="7" height="7" fill="#9fbfe6"/>)svg"
     R"svg(<rect x="8.5" y="8.5" width="7" height="7" fill="#9fbfe6"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // free layout
    {460, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="1.5" width="7" height="6" fill="#9fbfe6"/>)svg"
     R"svg(<rect x="9.5" y="0.5" width="6" height="5" fill="#9fbfe6"/>)svg"
     R"svg(<rect x="4.5" y="9.5" width="9" height="6" fill="#9fbfe6"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // one row layout
    {461, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="3.5" width="4" height="9" fill="#9fbfe6"/>)svg"
     R"svg(<rect x="5.5" y="3.5" width="4" height="9" fill="#9fbfe6"/>)svg"
     R"svg(<rect x="10.5" y="3.5" width="4" height="9" fill="#9fbfe6"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // one column layout
    {462, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="3.5" y="0.5" width="9" height="4" fill="#9fbfe6"/>)svg"
     R"svg(<rect x="3.5" y="5.5" width="9" height="4" fill="#9fbfe6"/>)svg"
     R"svg(<rect x="3.5" y="10.5" width="9" height="4" fill="#9fbfe6"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // crop
    {484, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M4 1v11h11" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M4 1v11h11" fill="none" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M1 4h11v11" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M1 4h11v11" fill="none" stroke="#3465a4" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // move
    {485, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M8 2v12M2 8h12" fill="none" stroke-width="3" stroke-linecap="square"/>)svg"
     R"svg(<path d="M8 2v12M2 8h12" fill="none" stroke-width="1" stroke-linecap="square"/>)svg"
     R"svg(<path d="M8 0.5l3 3h-6z" fill="#3465a4"/>)svg"
     R"svg(<path d="M8 15.5l3-3h-6z" fill="#3465a4"/>)svg"
     R"svg(<path d="M0.5 8l3 3v-6z" fill="#3465a4"/>)svg"
     R"svg(<path d="M15.5 8l-3 3v-6z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // zoom
    {486, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M10.5 10.5L14 14" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M10.5 10.5L14 14" fill="none" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(<circle cx="6.5" cy="6.5" r="5.5" fill="#ffffff"/>)svg"
     R"svg(<path d="M5.5 3.5h2v2h2v2h-2v2h-2v-2h-2v-2h2z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // region
    {487, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="1.5" y="2.5" width="13" height="11" fill="#9fbfe6" stroke-dasharray="2 1"/>)svg"
     R"svg(<rect x="0.5" y="1.5" width="2" height="2" fill="#ffffff"/>)svg"
     R"svg(<rect x="13.5" y="12.5" width="2" height="2" fill="#ffffff"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // selection
    {488, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="11" height="9" fill="none" stroke-dasharray="2 1"/>)svg"
     R"svg(<path d="M7.5 5.5v10l2.5-2.5 1.5 3 1.5-1-1.5-3h3.5z" fill="#ffffff"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // measure
    {489, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M0.5 11.5l11-11 4 4-11 11z" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M3 9l1.5 1.5M5 7l2.5 2.5M7 5l1.5 1.5M9 3l2.5 2.5" fill="none" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // landmark
    {490, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M8 15.5c-1-3-5-6-5-9.5a5 5 0 0 1 10 0c0 3.5-4 6.5-5 9.5z" fill="#3465a4"/>)svg"
     R"svg(<circle cx="8" cy="6" r="1.8" fill="#ffffff"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // activate synchronization
    {498, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M13.5 7A5.5 5.5 0 0 0 3.2 4.8" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M13.5 7A5.5 5.5 0 0 0 3.2 4.8" fill="none" stroke="#3465a4" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M2.5 9A5.5 5.5 0 0 0 12.8 11.2" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M2.5 9A5.5 5.5 0 0 0 12.8 11.2" fill="none" stroke="#3465a4" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M0.5 2.5l4.5 0.5-2.5 4z" fill="#3465a4"/>)svg"
     R"svg(<path d="M15.5 13.5l-4.5-0.5 2.5-4z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // suspend synchronization
    {499, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M13.5 7A5.5 5.5 0 0 0 3.2 4.8" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M13.5 7A5.5 5.5 0 0 0 3.2 4.8" fill="none" stroke="#9fbfe6" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M2.5 9A5.5 5.5 0 0 0 12.8 11.2" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M2.5 9A5.5 5.5 0 0 0 12.8 11.2" fill="none" stroke="#9fbfe6" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M0.5 2.5l4.5 0.5-2.5 4z" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M15.5 13.5l-4.5-0.5 2.5-4z" fill="#9fbfe6"/>)svg"
     R"svg(<rect x="8.5" y="8.5" width="7" height="7" fill="#cc0000"/>)svg"
     R"svg(<rect x="10.5" y="10" width="1" height="4" fill="#ffffff" stroke="none"/>)svg"
     R"svg(<rect x="12.5" y="10" width="1" height="4" fill="#ffffff" stroke="none"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // add isotopes
    {570, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="1.5" y="2.5" width="2" height="10" fill="#3465a4"/>)svg"
     R"svg(<rect x="5.5" y="5.5" width="2" height="7" fill="#3465a4"/>)svg"
     R"svg(<rect x="9.5" y="8.5" width="2" height="4" fill="#3465a4"/>)svg"
     R"svg(<path d="M0.5 12.5h13" fill="none" stroke-width="1"/>)svg"
     R"svg(<path d="M10.5 8.5h3v2h2v3h-2v2h-3v-2h-2v-3h2z" fill="#4e9a06"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // remove isotopes
    {571, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="1.5" y="2.5" width="2" height="10" fill="#3465a4"/>)svg"
     R"svg(<rect x="5.5" y="5.5" width="2" height="7" fill="#3465a4"/>)svg"
     R"svg(<rect x="9.5" y="8.5" width="2" height="4" fill="#3465a4"/>)svg"
     R"svg(<path d="M0.5 12.5h13" fill="none" stroke-width="1"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke="#cc0000" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // 3D rotation
    {606, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<g transform="translate(3 5)">)svg"
     R"svg(<path d="M5 0.5l4.5 2.25-4.5 2.25-4.5-2.25z" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M0.5 2.75v4.5l4.5 2.25v-4.5z" fill="#3465a4"/>)svg"
     R"svg(<path d="M9.5 2.75v4.5l-4.5 2.25v-4.5z" fill="#ffffff"/>)svg"
     R"svg(</g>)svg"
     R"svg(<path d="M2 6A6.5 6.5 0 0 1 13 4" fill="none" stroke-width="3" stroke-linecap="square"/>)svg"
     R"svg(<path d="M2 6A6.5 6.5 0 0 1 13 4" fill="none" stroke="#3465a4" stroke-width="1" stroke-linecap="square"/>)svg"
     R"svg(<path d="M15.5 2l-0.5 5-4-3z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // 3D translation
    {607, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<g transform="translate(0.5 0.5)">)svg"
     R"svg(<path d="M5 0.5l4.5 2.25-4.5 2.25-4.5-2.25z" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M0.5 2.75v4.5l4.5 2.25v-4.5z" fill="#3465a4"/>)svg"
     R"svg(<path d="M9.5 2.75v4.5l-4.5 2.25v-4.5z" fill="#ffffff"/>)svg"
     R"svg(</g>)svg"
     R"svg(<path d="M3.5 13.5h6" fill="none" stroke-width="3" stroke-linecap="square"/>)svg"
     R"svg(<path d="M3.5 13.5h6" fill="none" stroke="#3465a4" stroke-width="1" stroke-linecap="square"/>)svg"
     R"svg(<path d="M13 13.5l-3.5-3v6z" fill="#3465a4"/>)svg"
     R"svg(<path d="M13.5 11v-2.5" fill="none" stroke-width="3" stroke-linecap="square"/>)svg"
     R"svg(<path d="M13.5 11v-2.5" fill="none" stroke="#3465a4" stroke-width="1" stroke-linecap="square"/>)svg"
     R"svg(<path d="M13.5 4.5l2.5 3.5h-5z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // 3D zoom and contrast
    {608, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M10.5 10.5L14 14" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M10.5 10.5L14 14" fill="none" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(<circle cx="6.5" cy="6.5" r="5.5" fill="#ffffff"/>)svg"
     R"svg(<path d="M6.5 2a4.5 4.5 0 0 1 0 9z" fill="#2e3436" stroke="none"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // stack
    {609, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M8 8.5l7.5 3-7.5 3.5-7.5-3.5z" fill="#3465a4"/>)svg"
     R"svg(<path d="M8 5l7.5 3-7.5 3.5-7.5-3.5z" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M8 1.5l7.5 3-7.5 3.5-7.5-3.5z" fill="#ffffff"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // colour palette
    {610, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="15" height="15" fill="#ffffff"/>)svg"
     R"svg(<rect x="2" y="2" width="3" height="12" fill="#2e3436" stroke="none"/>)svg"
     R"svg(<rect x="5" y="2" width="3" height="12" fill="#babdb6" stroke="none"/>)svg"
     R"svg(<rect x="8" y="2" width="3" height="12" fill="#9fbfe6" stroke="none"/>)svg"
     R"svg(<rect x="11" y="2" width="3" height="12" fill="#3465a4" stroke="none"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // previous selection
    {611, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="5.5" y="2.5" width="10" height="8" fill="#9fbfe6" stroke-dasharray="2 1"/>)svg"
     R"svg(<g transform="matrix(-1 0 0 1 16 0)">)svg"
     R"svg(<path d="M8.5 10.5h3v-2l4 3.5-4 3.5v-2h-3z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // next selection
    {612, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="2.5" width="10" height="8" fill="#9fbfe6" stroke-dasharray="2 1"/>)svg"
     R"svg(<path d="M8.5 10.5h3v-2l4 3.5-4 3.5v-2h-3z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // settings
    {613, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="15" height="15" fill="#ffffff"/>)svg"
     R"svg(<rect x="0.5" y="0.5" width="15" height="3" fill="#3465a4"/>)svg"
     R"svg(<path d="M2.5 6.5h5" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<path d="M2.5 9.0h5" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<path d="M2.5 11.5h5" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<path d="M2.5 14.0h5" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<rect x="9.5" y="5.5" width="4" height="2" fill="#9fbfe6"/>)svg"
     R"svg(<rect x="9.5" y="10.5" width="4" height="2" fill="#9fbfe6"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // new project
    {614, "document-new",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M0.5 2.5h5l1.5 1.5h6.5v9h-13z" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M10.5 8.5h3v2h2v3h-2v2h-3v-2h-2v-3h2z" fill="#4e9a06"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // add or edit a text
    {615, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M1.5 0.5h8l3 3v11h-11z" fill="#ffffff"/>)svg"
     R"svg(<path d="M9.5 0.5v3h3" fill="none"/>)svg"
     R"svg(<path d="M3.5 5.5h6" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<path d="M3.5 7.5h6" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<path d="M3.5 9.5h6" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<path d="M3.5 11.5h6" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<path d="M9 15.5l0.5-2.5 5-5 2 2-5 5z" fill="#f57900"/>)svg"
     R"svg(<path d="M9 15.5l0.5-2.5 2 2z" fill="none" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // peak set of the selected rows
    {616, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="12" fill="#ffffff"/>)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="3" fill="#3465a4"/>)svg"
     R"svg(<path d="M1 6.5h12M1 9.5h12M5.5 4v8M9.5 4v8" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<rect x="1" y="7" width="12" height="2" fill="#9fbfe6" stroke="none"/>)svg"
     R"svg(<path d="M10.5 8.5h3v2h2v3h-2v2h-3v-2h-2v-3h2z" fill="#4e9a06"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // select by value
    {617, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M0.5 1.5h15l-6 6.5v6.5l-3-2v-4.5z" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M3 3.5h10" fill="none" stroke="#3465a4" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // statistics
    {618, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M0.5 0.5v15h15" fill="none" stroke-width="1"/>)svg"
     R"svg(<path d="M1 15C5 15 5.5 3 8 3S11 15 15 15z" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M8 3.5v11" fill="none" stroke="#3465a4" stroke-width="1"/>)svg"
     R"svg(<path d="M5 9.5h6" fill="none" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // factor analysis
    {619, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M0.5 8.5h15M7.5 0.5v15" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<ellipse cx="3.5" cy="4" rx="2" ry="1.6" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="12" cy="5" rx="2" ry="1.6" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="4" cy="12" rx="2" ry="1.6" fill="#3465a4"/>)svg"
     R"svg(<path d="M7.5 8.5L13 2.5" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M7.5 8.5L13 2.5" fill="none" stroke="#3465a4" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // factor projection
    {620, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M0.5 0.5v15h15" fill="none" stroke-width="1"/>)svg"
     R"svg(<path d="M2 14L14 3" fill="none" stroke-width="3" stroke-linecap="square"/>)svg"
     R"svg(<path d="M2 14L14 3" fill="none" stroke="#3465a4" stroke-width="1" stroke-linecap="square"/>)svg"
     R"svg(<path d="M5 6.5l2.5 2.5M11 11.5l-1.5-2" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<ellipse cx="4.5" cy="6" rx="1.6" ry="1.6" fill="#ffffff"/>)svg"
     R"svg(<ellipse cx="11.5" cy="12" rx="1.6" ry="1.6" fill="#ffffff"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // move plot
    {624, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M0.5 0.5v15h15" fill="none" stroke-width="1"/>)svg"
     R"svg(<path d="M1 15C3 15 3.5 5 5 5S6.5 12 8 12 9.5 3 11 3 13 15 15 15z" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M4 8.5h8" fill="none" stroke-width="3" stroke-linecap="square"/>)svg"
     R"svg(<path d="M4 8.5h8" fill="none" stroke-width="1" stroke-linecap="square"/>)svg"
     R"svg(<path d="M0.5 8.5l3.5-3v6z" fill="#3465a4"/>)svg"
     R"svg(<path d="M15.5 8.5l-3.5-3v6z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // zoom plot
    {625, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M10.5 10.5L14 14" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M10.5 10.5L14 14" fill="none" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(<circle cx="6.5" cy="6.5" r="5.5" fill="#ffffff"/>)svg"
     R"svg(<path d="M2.5 9.5C4 9.5 4.5 4 6 4S8 9.5 10.5 9.5" fill="none" stroke="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // plot selection
    {626, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="5" y="0.5" width="6" height="15" fill="#9fbfe6" stroke="none"/>)svg"
     R"svg(<path d="M0.5 0.5v15h15" fill="none" stroke-width="1"/>)svg"
     R"svg(<path d="M1 15C3 15 3.5 5 5 5S6.5 12 8 12 9.5 3 11 3 13 15 15 15z" fill="none"/>)svg"
     R"svg(<path d="M5 1v14M11 1v14" fill="none" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // plot origin
    {628, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M4.5 0.5v15M0.5 11.5h15" fill="none" stroke-width="1.5"/>)svg"
     R"svg(<circle cx="4.5" cy="11.5" r="2.5" fill="#3465a4"/>)svg"
     R"svg(<path d="M4.5 0.5l-2 3h4z" fill="#2e3436" stroke="none"/>)svg"
     R"svg(<path d="M15.5 11.5l-3-2v4z" fill="#2e3436" stroke="none"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // plot marker
    {629, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M0.5 0.5v15h15" fill="none" stroke-width="1"/>)svg"
     R"svg(<path d="M1 15C3 15 3.5 5 5 5S6.5 12 8 12 9.5 3 11 3 13 15 15 15z" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M8 2v13" fill="none" stroke="#cc0000" stroke-width="1.5"/>)svg"
     R"svg(<path d="M5 0.5h6l-3 3z" fill="#cc0000"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // displayed data
    {630, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="15" height="15" fill="#ffffff"/>)svg"
     R"svg(<path d="M2 4h4" fill="none" stroke="#3465a4" stroke-width="2"/>)svg"
     R"svg(<path d="M2 8h4" fill="none" stroke="#f57900" stroke-width="2"/>)svg"
     R"svg(<path d="M2 12h4" fill="none" stroke-width="2"/>)svg"
     R"svg(<path d="M8 4h6" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<path d="M8 8h6" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<path d="M8 12h6" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // interval to images
    {631, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M0.5 9.5v6M7.5 9.5v6" fill="none" stroke-width="1.5"/>)svg"
     R"svg(<path d="M2.0 12.5h4.0" fill="none" stroke-width="3" stroke-linecap="square"/>)svg"
     R"svg(<path d="M2.0 12.5h4.0" fill="none" stroke="#3465a4" stroke-width="1" stroke-linecap="square"/>)svg"
     R"svg(<rect x="4.5" y="0.5" width="11" height="8" fill="#ffffff"/>)svg"
     R"svg(<ellipse cx="8.68" cy="3.86" rx="2.42" ry="1.6" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="12.42" cy="6.1" rx="1.4300000000000002" ry="1.04" fill="#3465a4"/>)svg"
     R"svg(<path d="M5 9.5l3-3" fill="none" stroke-width="3" stroke-linecap="square"/>)svg"
     R"svg(<path d="M5 9.5l3-3" fill="none" stroke="#3465a4" stroke-width="1" stroke-linecap="square"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // interval from image
    {632, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="11" height="8" fill="#ffffff"/>)svg"
     R"svg(<ellipse cx="4.68" cy="3.86" rx="2.42" ry="1.6" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="8.42" cy="6.1" rx="1.4300000000000002" ry="1.04" fill="#3465a4"/>)svg"
     R"svg(<path d="M8.5 9.5v6M15.5 9.5v6" fill="none" stroke-width="1.5"/>)svg"
     R"svg(<path d="M10.0 12.5h4.0" fill="none" stroke-width="3" stroke-linecap="square"/>)svg"
     R"svg(<path d="M10.0 12.5h4.0" fill="none" stroke="#3465a4" stroke-width="1" stroke-linecap="square"/>)svg"
     R"svg(<path d="M11 6.5l3 3" fill="none" stroke-width="3" stroke-linecap="square"/>)svg"
     R"svg(<path d="M11 6.5l3 3" fill="none" stroke="#3465a4" stroke-width="1" stroke-linecap="square"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // move up
    {633, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M8 0.5l6.5 7h-4v8h-5v-8h-4z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // move down
    {634, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M8 15.5l6.5-7h-4v-8h-5v8h-4z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // remove
    {637, "list-remove",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="1.5" y="6.5" width="13" height="3" fill="#cc0000"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // start
    {638, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M3.5 1.5l10 6.5-10 6.5z" fill="#4e9a06"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // stop
    {639, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="2.5" y="2.5" width="11" height="11" fill="#cc0000"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // factor projection table
    {640, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="12" fill="#ffffff"/>)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="3" fill="#3465a4"/>)svg"
     R"svg(<path d="M1 6.5h12M1 9.5h12M5.5 4v8M9.5 4v8" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<rect x="8.5" y="8.5" width="7" height="7" fill="#ffffff"/>)svg"
     R"svg(<path d="M10 14l4.5-4.5" fill="none" stroke="#3465a4" stroke-width="1.2"/>)svg"
     R"svg(<path d="M10.5 10.5l1.5 1.5" fill="none" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // scatter table
    {641, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="12" fill="#ffffff"/>)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="3" fill="#3465a4"/>)svg"
     R"svg(<path d="M1 6.5h12M1 9.5h12M5.5 4v8M9.5 4v8" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<rect x="8.5" y="8.5" width="7" height="7" fill="#ffffff"/>)svg"
     R"svg(<circle cx="10.5" cy="13" r="0.9" fill="#3465a4" stroke="none"/>)svg"
     R"svg(<circle cx="12.5" cy="11.5" r="0.9" fill="#3465a4" stroke="none"/>)svg"
     R"svg(<circle cx="14" cy="10" r="0.9" fill="#3465a4" stroke="none"/>)svg"
     R"svg(<circle cx="11" cy="10.5" r="0.9" fill="#3465a4" stroke="none"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // 3D display options
    {642, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<g transform="translate(0.5 0.5)">)svg"
     R"svg(<path d="M5 0.5l4.5 2.25-4.5 2.25-4.5-2.25z" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M0.5 2.75v4.5l4.5 2.25v-4.5z" fill="#3465a4"/>)svg"
     R"svg(<path d="M9.5 2.75v4.5l-4.5 2.25v-4.5z" fill="#ffffff"/>)svg"
     R"svg(</g>)svg"
     R"svg(<rect x="0.5" y="11.5" width="15" height="3" fill="#babdb6"/>)svg"
     R"svg(<rect x="9.5" y="10" width="3" height="6" fill="#3465a4"/>)svg"
     R"svg(<path d="M11 1.5h4M11 4.5h4M11 7.5h4" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // 3D tools
    {643, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<g transform="translate(5.5 6)">)svg"
     R"svg(<path d="M5 0.5l4.5 2.25-4.5 2.25-4.5-2.25z" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M0.5 2.75v4.5l4.5 2.25v-4.5z" fill="#3465a4"/>)svg"
     R"svg(<path d="M9.5 2.75v4.5l-4.5 2.25v-4.5z" fill="#ffffff"/>)svg"
     R"svg(</g>)svg"
     R"svg(<path d="M0.5 0.5v10l2.5-2.5 2 4 2-1-2-4h3.5z" fill="#ffffff"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // cursor information
    {647, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<circle cx="7" cy="7" r="5.5" fill="none"/>)svg"
     R"svg(<path d="M7 0v4M7 10v4M0 7h4M10 7h4" fill="none" stroke-width="1.5"/>)svg"
     R"svg(<rect x="8.5" y="8.5" width="7" height="7" fill="#ffffff"/>)svg"
     R"svg(<ellipse cx="12" cy="12" rx="2" ry="1.5" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // image to clipboard
    {648, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="1.5" y="1.5" width="12" height="14" fill="#babdb6"/>)svg"
     R"svg(<rect x="4.5" y="0.5" width="6" height="3" fill="#ffffff"/>)svg"
     R"svg(<rect x="3.5" y="4.5" width="8" height="9" fill="#ffffff"/>)svg"
     R"svg(<ellipse cx="7.5" cy="9" rx="2.5" ry="2" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // export image
    {649, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="11" fill="#ffffff"/>)svg"
     R"svg(<ellipse cx="5.44" cy="5.12" rx="2.86" ry="2.2" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="9.86" cy="8.2" rx="1.69" ry="1.4300000000000002" fill="#3465a4"/>)svg"
     R"svg(<path d="M10.5 15.5h3v-3h2l-3.5-4-3.5 4h2z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // sheet to clipboard
    {650, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="1.5" y="1.5" width="12" height="14" fill="#babdb6"/>)svg"
     R"svg(<rect x="4.5" y="0.5" width="6" height="3" fill="#ffffff"/>)svg"
     R"svg(<rect x="3.5" y="4.5" width="8" height="9" fill="#ffffff"/>)svg"
     R"svg(<rect x="4.5" y="5.5" width="3" height="3" fill="#9fbfe6"/>)svg"
     R"svg(<rect x="7.5" y="5.5" width="3" height="3" fill="#9fbfe6"/>)svg"
     R"svg(<rect x="4.5" y="9.5" width="3" height="3" fill="#9fbfe6"/>)svg"
     R"svg(<rect x="7.5" y="9.5" width="3" height="3" fill="#9fbfe6"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // export sheet
    {651, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="12" fill="#ffffff"/>)svg"
     R"svg(<rect x="2.0" y="2.0" width="4.0" height="3.5" fill="#9fbfe6" stroke="#3465a4"/>)svg"
     R"svg(<rect x="2.0" y="7.5" width="4.0" height="3.5" fill="#9fbfe6" stroke="#3465a4"/>)svg"
     R"svg(<rect x="8.0" y="2.0" width="4.0" height="3.5" fill="#9fbfe6" stroke="#3465a4"/>)svg"
     R"svg(<rect x="8.0" y="7.5" width="4.0" height="3.5" fill="#9fbfe6" stroke="#3465a4"/>)svg"
     R"svg(<path d="M10.5 15.5h3v-3h2l-3.5-4-3.5 4h2z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // batch convert
    {652, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="5.5" y="0.5" width="10" height="8" fill="#babdb6"/>)svg"
     R"svg(<rect x="3.5" y="2.5" width="10" height="8" fill="#9fbfe6"/>)svg"
     R"svg(<rect x="0.5" y="4.5" width="10" height="8" fill="#ffffff"/>)svg"
     R"svg(<ellipse cx="4.3" cy="7.859999999999999" rx="2.2" ry="1.6" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="7.699999999999999" cy="10.1" rx="1.3" ry="1.04" fill="#3465a4"/>)svg"
     R"svg(<path d="M8.5 10.5h3v-2l4 3.5-4 3.5v-2h-3z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // peaks crossed
    {655, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<ellipse cx="8" cy="8" rx="6.5" ry="5" fill="none" stroke="#3465a4" stroke-width="1.5"/>)svg"
     R"svg(<path d="M3 3l10 10M13 3L3 13" fill="none" stroke-width="1.5"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // peaks filled
    {656, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<ellipse cx="8" cy="8" rx="6.5" ry="5" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // peaks outlined
    {657, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<ellipse cx="8" cy="8" rx="6.5" ry="5" fill="none" stroke-width="3.5"/>)svg"
     R"svg(<ellipse cx="8" cy="8" rx="6.5" ry="5" fill="none" stroke="#9fbfe6" stroke-width="1.5"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // no peak shape
    {658, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<ellipse cx="8" cy="8" rx="6.5" ry="5" fill="none" stroke-width="1.5" stroke-dasharray="2 2"/>)svg"
     R"svg(<circle cx="8" cy="8" r="2" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // scatter plots
    {659, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M0.5 0.5v15h15" fill="none" stroke-width="1"/>)svg"
     R"svg(<circle cx="4" cy="12" r="1.3" fill="#3465a4" stroke="none"/>)svg"
     R"svg(<circle cx="6" cy="9" r="1.3" fill="#3465a4" stroke="none"/>)svg"
     R"svg(<circle cx="8" cy="10" r="1.3" fill="#3465a4" stroke="none"/>)svg"
     R"svg(<circle cx="9" cy="6" r="1.3" fill="#3465a4" stroke="none"/>)svg"
     R"svg(<circle cx="12" cy="5" r="1.3" fill="#3465a4" stroke="none"/>)svg"
     R"svg(<circle cx="13" cy="2" r="1.3" fill="#3465a4" stroke="none"/>)svg"
     R"svg(<circle cx="11" cy="8" r="1.3" fill="#3465a4" stroke="none"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // overlapped peaks crossed
    {660, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<ellipse cx="5.5" cy="6" rx="4.5" ry="4" fill="none" stroke="#3465a4" stroke-width="1.5"/>)svg"
     R"svg(<ellipse cx="10.5" cy="10" rx="4.5" ry="4" fill="none" stroke="#3465a4" stroke-width="1.5"/>)svg"
     R"svg(<path d="M2 2l12 12M14 2L2 14" fill="none" stroke-width="1.2"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // overlapped peaks outlined
    {661, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<ellipse cx="5.5" cy="6" rx="4.5" ry="4" fill="none" stroke="#3465a4" stroke-width="2"/>)svg"
     R"svg(<ellipse cx="10.5" cy="10" rx="4.5" ry="4" fill="none" stroke-width="2"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // export selection box
    {662, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="12" height="10" fill="#9fbfe6" stroke-dasharray="2 1"/>)svg"
     R"svg(<path d="M10.5 15.5h3v-3h2l-3.5-4-3.5 4h2z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // import selection box
    {663, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="12" height="10" fill="#9fbfe6" stroke-dasharray="2 1"/>)svg"
     R"svg(<path d="M10.5 8.5h3v3h2l-3.5 4-3.5-4h2z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // add enabled peaks
    {664, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<ellipse cx="3.5" cy="3.5" rx="2.5" ry="2" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="10" cy="3.5" rx="2.5" ry="2" fill="#ffffff"/>)svg"
     R"svg(<ellipse cx="5" cy="9" rx="2.5" ry="2" fill="#3465a4"/>)svg"
     R"svg(<path d="M10.5 8.5h3v2h2v3h-2v2h-3v-2h-2v-3h2z" fill="#4e9a06"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // load enabled peaks
    {665, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<ellipse cx="3.5" cy="3.5" rx="2.5" ry="2" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="10" cy="3.5" rx="2.5" ry="2" fill="#ffffff"/>)svg"
     R"svg(<ellipse cx="5" cy="9" rx="2.5" ry="2" fill="#3465a4"/>)svg"
     R"svg(<path d="M8.5 9.5h3l1 1h3v5h-7z" fill="#9fbfe6"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // remove enabled peaks
    {666, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<ellipse cx="3.5" cy="3.5" rx="2.5" ry="2" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="10" cy="3.5" rx="2.5" ry="2" fill="#ffffff"/>)svg"
     R"svg(<ellipse cx="5" cy="9" rx="2.5" ry="2" fill="#3465a4"/>)svg"
     R"svg(<rect x="8.5" y="10.5" width="7" height="3" fill="#cc0000"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // save enabled peaks
    {667, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<ellipse cx="3.5" cy="3.5" rx="2.5" ry="2" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="10" cy="3.5" rx="2.5" ry="2" fill="#ffffff"/>)svg"
     R"svg(<ellipse cx="5" cy="9" rx="2.5" ry="2" fill="#3465a4"/>)svg"
     R"svg(<rect x="8.5" y="8.5" width="7" height="7" fill="#3465a4"/>)svg"
     R"svg(<rect x="10.5" y="8.5" width="3" height="2.5" fill="#ffffff"/>)svg"
     R"svg(<rect x="10" y="12.5" width="4" height="3" fill="#ffffff"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // set enabled peaks
    {668, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<ellipse cx="3.5" cy="3.5" rx="2.5" ry="2" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="10" cy="3.5" rx="2.5" ry="2" fill="#ffffff"/>)svg"
     R"svg(<ellipse cx="5" cy="9" rx="2.5" ry="2" fill="#3465a4"/>)svg"
     R"svg(<path d="M9.5 12l2 2 3.5-4.5" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M9.5 12l2 2 3.5-4.5" fill="none" stroke="#4e9a06" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // import annotations
    {669, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<g transform="translate(1 1)">)svg"
     R"svg(<path d="M1.5 0.5v13" fill="none" stroke-width="1"/>)svg"
     R"svg(<path d="M2 1.5h7.5l-2 2.5 2 2.5h-7.5z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(<path d="M10.5 8.5h3v3h2l-3.5 4-3.5-4h2z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // add labels
    {670, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<g transform="translate(0 0)">)svg"
     R"svg(<path d="M1.5 4.5l4-4h7v7l-4 4z" fill="#9fbfe6"/>)svg"
     R"svg(<circle cx="9.5" cy="3.5" r="1" fill="#ffffff"/>)svg"
     R"svg(</g>)svg"
     R"svg(<path d="M10.5 8.5h3v2h2v3h-2v2h-3v-2h-2v-3h2z" fill="#4e9a06"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // delete labels
    {671, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<g transform="translate(0 0)">)svg"
     R"svg(<path d="M1.5 4.5l4-4h7v7l-4 4z" fill="#9fbfe6"/>)svg"
     R"svg(<circle cx="9.5" cy="3.5" r="1" fill="#ffffff"/>)svg"
     R"svg(</g>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke="#cc0000" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // edit labels
    {672, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<g transform="translate(0 0)">)svg"
     R"svg(<path d="M1.5 4.5l4-4h7v7l-4 4z" fill="#9fbfe6"/>)svg"
     R"svg(<circle cx="9.5" cy="3.5" r="1" fill="#ffffff"/>)svg"
     R"svg(</g>)svg"
     R"svg(<path d="M9 15.5l0.5-2.5 5-5 2 2-5 5z" fill="#f57900"/>)svg"
     R"svg(<path d="M9 15.5l0.5-2.5 2 2z" fill="none" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // match MS-Runs
    {673, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="9" height="8" fill="#ffffff"/>)svg"
     R"svg(<rect x="6.5" y="7.5" width="9" height="8" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M4 4l7.5 7.5" fill="none" stroke-width="1.5"/>)svg"
     R"svg(<ellipse cx="4" cy="4" rx="2" ry="2" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="11.5" cy="11.5" rx="2" ry="2" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // unmatch MS-Runs
    {674, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="9" height="8" fill="#ffffff"/>)svg"
     R"svg(<rect x="4.5" y="4.5" width="9" height="8" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke="#cc0000" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // combine peak sets
    {675, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="9" height="9" fill="#ffffff" rx="2.5"/>)svg"
     R"svg(<rect x="6.5" y="6.5" width="9" height="9" fill="#ffffff" rx="2.5"/>)svg"
     R"svg(<ellipse cx="3.5" cy="4" rx="1.8" ry="1.5" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="12.5" cy="12" rx="1.8" ry="1.5" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="8" cy="8" rx="1.8" ry="1.5" fill="#9fbfe6"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // create peak set
    {676, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="1.5" width="12" height="11" fill="#ffffff" rx="3"/>)svg"
     R"svg(<ellipse cx="4" cy="5" rx="2" ry="1.6" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="8.5" cy="5.5" rx="2" ry="1.6" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="5.5" cy="9.5" rx="2" ry="1.6" fill="#3465a4"/>)svg"
     R"svg(<path d="M10.5 8.5h3v2h2v3h-2v2h-3v-2h-2v-3h2z" fill="#4e9a06"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // delete peak set
    {677, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="1.5" width="12" height="11" fill="#ffffff" rx="3"/>)svg"
     R"svg(<ellipse cx="4" cy="5" rx="2" ry="1.6" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="8.5" cy="5.5" rx="2" ry="1.6" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="5.5" cy="9.5" rx="2" ry="1.6" fill="#3465a4"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke-width="3.5" stroke-linecap="square"/>)svg"
     R"svg(<path d="M10 10l4 4M14 10l-4 4" fill="none" stroke="#cc0000" stroke-width="1.5" stroke-linecap="square"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // detect peaks
    {678, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M0.5 14.5C3 14.5 3.5 4 5 4S7 12 8 12 9.5 7 11 7 13 14.5 15.5 14.5z" fill="#9fbfe6"/>)svg"
     R"svg(<path d="M2.5 0.5h5l-2.5 2.5z" fill="#3465a4"/>)svg"
     R"svg(<path d="M8.5 3.5h5l-2.5 2.5z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // class analysis histograms
    {680, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="2.5" y="8.5" width="2" height="5" fill="#3465a4"/>)svg"
     R"svg(<rect x="5.5" y="4.5" width="2" height="9" fill="#babdb6"/>)svg"
     R"svg(<rect x="8.5" y="1.5" width="2" height="12" fill="#3465a4"/>)svg"
     R"svg(<rect x="11.5" y="6.5" width="2" height="7" fill="#babdb6"/>)svg"
     R"svg(<path d="M0.5 0.5v13.5h15" fill="none" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // class analysis table
    {681, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="12" fill="#ffffff"/>)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="3" fill="#3465a4"/>)svg"
     R"svg(<path d="M1 6.5h12M1 9.5h12M5.5 4v8M9.5 4v8" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<rect x="8.5" y="8.5" width="7" height="7" fill="#ffffff"/>)svg"
     R"svg(<circle cx="10.5" cy="12" r="1.5" fill="#3465a4"/>)svg"
     R"svg(<circle cx="13.5" cy="12" r="1.5" fill="#babdb6"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // histogram ratio
    {682, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="1.5" y="2.5" width="2" height="5.5" fill="#3465a4"/>)svg"
     R"svg(<rect x="5.5" y="8" width="2" height="4.5" fill="#babdb6"/>)svg"
     R"svg(<rect x="9.5" y="4.5" width="2" height="3.5" fill="#3465a4"/>)svg"
     R"svg(<rect x="12.5" y="8" width="2" height="6.5" fill="#babdb6"/>)svg"
     R"svg(<path d="M0.5 8h15" fill="none" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // MS-Run analysis histograms
    {683, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="2.5" y="8.5" width="2" height="5" fill="#3465a4"/>)svg"
     R"svg(<rect x="5.5" y="4.5" width="2" height="9" fill="#3465a4"/>)svg"
     R"svg(<rect x="8.5" y="1.5" width="2" height="12" fill="#3465a4"/>)svg"
     R"svg(<rect x="11.5" y="6.5" width="2" height="7" fill="#3465a4"/>)svg"
     R"svg(<path d="M0.5 0.5v13.5h15" fill="none" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // match statistics table
    {684, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="12" fill="#ffffff"/>)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="3" fill="#3465a4"/>)svg"
     R"svg(<path d="M1 6.5h12M1 9.5h12M5.5 4v8M9.5 4v8" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<rect x="8.5" y="8.5" width="7" height="7" fill="#ffffff"/>)svg"
     R"svg(<path d="M10 14L14 10" fill="none" stroke-width="1"/>)svg"
     R"svg(<ellipse cx="10.5" cy="13.5" rx="1.5" ry="1.5" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="13.5" cy="10.5" rx="1.5" ry="1.5" fill="#9fbfe6"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // MS-Run analysis table
    {685, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="12" fill="#ffffff"/>)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="3" fill="#3465a4"/>)svg"
     R"svg(<path d="M1 6.5h12M1 9.5h12M5.5 4v8M9.5 4v8" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<rect x="8.5" y="8.5" width="7" height="7" fill="#ffffff"/>)svg"
     R"svg(<rect x="10" y="11" width="1" height="3" fill="#3465a4" stroke="none"/>)svg"
     R"svg(<rect x="12" y="10" width="1" height="4" fill="#3465a4" stroke="none"/>)svg"
     R"svg(<rect x="14" y="12" width="1" height="2" fill="#3465a4" stroke="none"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // annotation table
    {686, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="12" fill="#ffffff"/>)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="3" fill="#3465a4"/>)svg"
     R"svg(<path d="M1 6.5h12M1 9.5h12M5.5 4v8M9.5 4v8" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<rect x="8.5" y="8.5" width="7" height="7" fill="#ffffff"/>)svg"
     R"svg(<path d="M10.5 9.5v5" fill="none" stroke-width="1"/>)svg"
     R"svg(<path d="M11 10h3.5l-1 1.25 1 1.25h-3.5z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // MS-Run table
    {687, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="12" fill="#ffffff"/>)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="3" fill="#3465a4"/>)svg"
     R"svg(<path d="M1 6.5h12M1 9.5h12M5.5 4v8M9.5 4v8" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<rect x="8.5" y="8.5" width="7" height="7" fill="#ffffff"/>)svg"
     R"svg(<ellipse cx="12" cy="12" rx="2" ry="1.5" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // peak table
    {688, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="12" fill="#ffffff"/>)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="3" fill="#3465a4"/>)svg"
     R"svg(<path d="M1 6.5h12M1 9.5h12M5.5 4v8M9.5 4v8" fill="none" stroke="#babdb6" stroke-width="1"/>)svg"
     R"svg(<ellipse cx="12" cy="12" rx="3.5" ry="3" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // customize
    {689, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="2.5" width="15" height="6" fill="#babdb6"/>)svg"
     R"svg(<rect x="2.5" y="4.5" width="2" height="2" fill="#3465a4"/>)svg"
     R"svg(<rect x="6.5" y="4.5" width="2" height="2" fill="#3465a4"/>)svg"
     R"svg(<path d="M9 15.5l0.5-2.5 5-5 2 2-5 5z" fill="#f57900"/>)svg"
     R"svg(<path d="M9 15.5l0.5-2.5 2 2z" fill="none" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // MS-Run labels
    {690, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="15" height="10" fill="#ffffff"/>)svg"
     R"svg(<ellipse cx="6.2" cy="4.7" rx="3.3" ry="2.0" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="11.299999999999999" cy="7.5" rx="1.9500000000000002" ry="1.3" fill="#3465a4"/>)svg"
     R"svg(<rect x="0.5" y="11.5" width="15" height="4" fill="#3465a4"/>)svg"
     R"svg(<path d="M2 13.5h8" fill="none" stroke="#ffffff" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // edit grid lines
    {691, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="13" fill="#ffffff"/>)svg"
     R"svg(<path d="M4.5 1v12M9 1v12M1 4.5h12M1 9h12" fill="none" stroke="#3465a4" stroke-width="1"/>)svg"
     R"svg(<path d="M9 15.5l0.5-2.5 5-5 2 2-5 5z" fill="#f57900"/>)svg"
     R"svg(<path d="M9 15.5l0.5-2.5 2 2z" fill="none" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // grid lines
    {692, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="15" height="15" fill="#ffffff"/>)svg"
     R"svg(<path d="M5.5 1v14M10.5 1v14M1 5.5h14M1 10.5h14" fill="none" stroke="#3465a4" stroke-width="1"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // vectors
    {693, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<circle cx="3.5" cy="12.5" r="2.5" fill="#ffffff"/>)svg"
     R"svg(<g transform="rotate(-45 8 8)">)svg"
     R"svg(<path d="M3 6.5h5v-3l4.5 4.5-4.5 4.5v-3h-5z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(<ellipse cx="12.5" cy="3.5" rx="2.5" ry="2.5" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // adjust scrollbars
    {694, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="1.5" y="0.5" width="4" height="15" fill="#babdb6"/>)svg"
     R"svg(<rect x="10.5" y="0.5" width="4" height="15" fill="#babdb6"/>)svg"
     R"svg(<rect x="1.5" y="4.5" width="4" height="5" fill="#3465a4"/>)svg"
     R"svg(<rect x="10.5" y="4.5" width="4" height="5" fill="#3465a4"/>)svg"
     R"svg(<path d="M6 7h4" fill="none" stroke-width="1.5"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // scrollbars
    {695, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="15" height="15" fill="#ffffff"/>)svg"
     R"svg(<rect x="11.5" y="0.5" width="4" height="11" fill="#babdb6"/>)svg"
     R"svg(<rect x="0.5" y="11.5" width="11" height="4" fill="#babdb6"/>)svg"
     R"svg(<rect x="11.5" y="3.5" width="4" height="4" fill="#3465a4"/>)svg"
     R"svg(<rect x="3.5" y="11.5" width="4" height="4" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // align image
    {696, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="10" height="10" fill="#ffffff"/>)svg"
     R"svg(<rect x="5.5" y="5.5" width="10" height="10" fill="none" stroke="#3465a4"/>)svg"
     R"svg(<path d="M4 4l4.5 4.5" fill="none" stroke-width="3" stroke-linecap="square"/>)svg"
     R"svg(<path d="M4 4l4.5 4.5" fill="none" stroke="#3465a4" stroke-width="1" stroke-linecap="square"/>)svg"
     R"svg(<path d="M10 10l-1-3.5-2.5 2.5z" fill="#3465a4"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // set reference
    {697, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<rect x="0.5" y="0.5" width="13" height="11" fill="#ffffff"/>)svg"
     R"svg(<ellipse cx="5.44" cy="5.12" rx="2.86" ry="2.2" fill="#3465a4"/>)svg"
     R"svg(<ellipse cx="9.86" cy="8.2" rx="1.69" ry="1.4300000000000002" fill="#3465a4"/>)svg"
     R"svg(<path d="M12 8l1.2 2.5 2.8.3-2 1.9.5 2.8-2.5-1.3-2.5 1.3.5-2.8-2-1.9 2.8-.3z" fill="#f57900"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // dual colour
    {698, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<circle cx="5.5" cy="8" r="5" fill="#3465a4"/>)svg"
     R"svg(<circle cx="10.5" cy="8" r="5" fill="#f57900" fill-opacity="0.8"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
    // transparent blink
    {725, "",
     R"svg(<svg viewBox="0 0 16 16">)svg"
     R"svg(<g stroke="#2e3436" stroke-width="1" stroke-linejoin="round">)svg"
     R"svg(<path d="M0.5 8c2-3.5 4.5-5.5 7.5-5.5s5.5 2 7.5 5.5c-2 3.5-4.5 5.5-7.5 5.5S2.5 11.5 0.5 8z" fill="#ffffff"/>)svg"
     R"svg(<circle cx="8" cy="8" r="3" fill="#3465a4"/>)svg"
     R"svg(<circle cx="8" cy="8" r="1.2" fill="#2e3436" stroke="none"/>)svg"
     R"svg(</g>)svg"
     R"svg(</svg>)svg"},
};
} // namespace

// Gives the whole table in ascending order of identifier, for callers that go through all
// pictograms.
std::span<const CommandPictogram> CommandPictograms::All()
{
    // The span takes its length from the array, so it follows when entries are added. The table is
    // constant and lasts as long as the program, so the caller may keep the span.
    return kPictograms;
}

// Searches the sorted table by halving and returns a pointer into it, or null when no entry has
// exactly this identifier. The caller does not own the result and need not copy it, as the table
// never changes.
const CommandPictogram* CommandPictograms::Find(int id)
{
    // Gives the first entry whose identifier is not below the wanted one, which need not be a
    // match: 311 lands on its own entry, while 308 lands on 309. The comparison takes an entry on
    // the left and a plain number on the right, so no dummy pictogram has to be built for the
    // search.
    const auto found = std::lower_bound(
        std::begin(kPictograms), std::end(kPictograms), id,
        [](const CommandPictogram& pictogram, int wanted) { return pictogram.id < wanted; });
    // The end check must come first, since a number above the last identifier, 725, leaves nothing
    // to read. The equality test then rejects a mere neighbour: for 308 the entry found is 309, so
    // the result is null.
    return found != std::end(kPictograms) && found->id == id ? &*found : nullptr;
}
