#!/usr/bin/env python3
"""Sums the build steps' times (end - start) in the build trees' .ninja_log files: the compile
work of a build, in core-minutes, per tree and optionally per target.

    scripts/compile_work.py [--targets N] [tree ...]     (default: build and its sub-trees)

A step that ran more than once counts once, with its last run; a step with several outputs
counts once.
"""
import argparse
import collections
import os
import re
import sys


def read_log(path):
    """Returns {output: (start_ms, end_ms, hash)} with the last run of each step."""
    steps = {}
    with open(path) as log:
        for line in log:
            if line.startswith('#'):
                continue
            fields = line.rstrip('\n').split('\t')
            if len(fields) != 5:
                continue
            start, end, _, output, command = fields
            steps[output] = (int(start), int(end), command)
    return steps


def unique_steps(steps):
    """Yields (output, seconds) once per command run (several outputs share one run)."""
    seen = set()
    for output, (start, end, command) in steps.items():
        key = (start, end, command)
        if key in seen:
            continue
        seen.add(key)
        yield output, (end - start) / 1000.0


def group_of(output):
    """The target of an output: an object's target folder, or the output's kind."""
    match = re.search(r'CMakeFiles/([^/]+)\.dir/', output)
    if match:
        folder = output[:match.start()].rstrip('/') or '.'
        return '%s:%s' % (folder, match.group(1))
    if output.endswith(('.a', '.so')) or '/' not in output or re.search(r'/[^./]+$', output):
        return 'link'
    return 'other'


def kind_of(output):
    if output.endswith('.gch') or output.endswith('.pch'):
        return 'pch'
    if output.endswith('.o'):
        return 'compile'
    return 'link/other'


def trees_under(root):
    found = []
    for folder, subfolders, files in os.walk(root):
        if '.ninja_log' in files:
            found.append(folder)
        subfolders[:] = [s for s in subfolders if s not in ('CMakeFiles', 'Testing')]
    return sorted(found)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('trees', nargs='*')
    parser.add_argument('--targets', type=int, default=0, help='list the N costliest targets')
    args = parser.parse_args()
    trees = args.trees or trees_under('build')
    if not trees:
        sys.exit('compile_work: no .ninja_log under build/')
    total = 0.0
    for tree in trees:
        path = os.path.join(tree, '.ninja_log')
        if not os.path.exists(path):
            print('%-28s no .ninja_log' % tree)
            continue
        kinds = collections.Counter()
        groups = collections.Counter()
        for output, seconds in unique_steps(read_log(path)):
            kinds[kind_of(output)] += seconds
            groups[group_of(output)] += seconds
        work = sum(kinds.values())
        total += work
        print('%-28s %7.1f core-min  (%s)' % (tree, work / 60, ', '.join(
            '%s %.1f' % (kind, seconds / 60) for kind, seconds in kinds.most_common())))
        for group, seconds in groups.most_common(args.targets):
            print('    %-44s %6.1f' % (group, seconds / 60))
    print('%-28s %7.1f core-min' % ('total', total / 60))


if __name__ == '__main__':
    main()
