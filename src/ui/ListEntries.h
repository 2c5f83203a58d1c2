#pragma once

class NBaseString;
class NString;
class QListPeer;

// The entry operations the two list controls share; each repaints the list after a change and
// does nothing (answering 0, -1 or an empty text) without a peer.

[[nodiscard]] int CountListEntries(QListPeer* peer);
void ClearListEntries(QListPeer* peer);
/// An index that is negative or not below the count appends.
void InsertListEntry(QListPeer* peer, const NBaseString& text, int index);
/// The empty text when the index is out of range.
void GetListEntryText(QListPeer* peer, int index, NString& out);
/// The first entry with exactly that text (case-sensitive); -1 when none.
[[nodiscard]] int FindListEntry(QListPeer* peer, const NBaseString& text);
