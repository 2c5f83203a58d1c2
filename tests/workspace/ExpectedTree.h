#pragma once

#include <string>

/// The fixture workspace's tree as DumpTree writes it with no current sheet (every label in
/// the black of a colour table that was never filled): the pool, then both projects.
namespace expected_tree
{
/// One project's part of the dump: its match sets, MS-Runs and classes.
inline std::string ProjectRows(const std::string& name)
{
    const std::string t = name.substr(0, 1);
    return name + "\t58\t6\t6\t0\t0,0,0\t0\n"
           "M\t34\t12\t12\t0\t0,0,0\t1\n"
           "Match\t50\t19\t19\t0\t0,0,0\t2\n"
           "S1\t34\t13\t13\t0\t0,0,0\t3\n" +
           t + "a1\t161\t8\t8\t0\t0,0,0\t4\n" +
           t + "a2\t161\t0\t0\t0\t0,0,0\t4\n"
           "S2\t34\t29\t29\t0\t0,0,0\t3\n" +
           t + "b1\t161\t8\t8\t0\t0,0,0\t4\n" +
           t + "b2\t161\t23\t23\t0\t0,0,0\t4\n"
           "Series\t34\t12\t12\t0\t0,0,0\t3\n"
           "D\t34\t43\t43\t0\t0,0,0\t4\n" +
           t + "d1\t225\t8\t8\t0\t0,0,0\t5\n" +
           t + "d2\t225\t0\t0\t0\t0,0,0\t5\n"
           "Class\t24\t5\t5\t0\t0,0,0\t2\n"
           "G\t10\t4\t4\t0\t0,0,0\t3\n"
           "C1\t10\t4\t4\t0\t0,0,0\t4\n" +
           t + "a1\t139\t0\t0\t0\t0,0,0\t5\n" +
           t + "a2\t139\t0\t0\t0\t0,0,0\t5\n"
           "C2\t10\t4\t4\t0\t0,0,0\t4\n" +
           t + "b1\t139\t0\t0\t0\t0,0,0\t5\n" +
           t + "b2\t139\t23\t23\t0\t0,0,0\t5\n";
}
} // namespace expected_tree

inline std::string ExpectedTreeDump()
{
    return "label\tkind\timage\tselected\tbold\tcolour\tdepth\n"
           "Image Pool\t58\t37\t37\t0\t0,0,0\t0\n"
           "pool\t513\t31\t31\t0\t0,0,0\t1\n" +
           expected_tree::ProjectRows("Alpha") + expected_tree::ProjectRows("Beta");
}
