#pragma once

#include "base/NDynamicArray.h"
#include "base/NString.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CategoryData;
class CategoryLabel;
class Gel;
class NFilePath;

namespace Quorin
{
class Results;
}
bool ReadQuorinResults(Quorin::Results& reader, const NFilePath& path);
bool CreateQuorinAnnotations(Quorin::Results& reader, Gel& gel);
bool ParseQuorinStatus(Quorin::Results& reader, const char* text);

namespace Quorin
{
/// The category of the identification labels.
inline constexpr const char* kCategoryName = "Quorin Identification";

/// One accepted row of a result table.
struct Data
{
    double mz = 0;
    /// Seconds as read; minutes once the annotations of an MS-Run in minutes are made.
    double time = 0;
    /// Into the reader's copy of the table, which lives as long as the reader.
    std::string_view compoundKey;
    std::string_view peptideKey;
    int status = 0;
};

/// The reader of one result table: its job number and accepted rows. Messages carry title.
class Results
{
public:
    /// The longest compound or peptide key.
    static constexpr int kMaxKeyLength = 511;

    explicit Results(const NBaseString& title) : m_title(title) {}
    Results(const Results&) = delete;
    Results& operator=(const Results&) = delete;
    ~Results() { ClearRows(); }

    [[nodiscard]] const NString& GetTitle() const { return m_title; }
    /// -1 until a "job" line was read.
    [[nodiscard]] int GetJob() const { return m_job; }
    [[nodiscard]] const NDynamicArray<Data*>& GetRows() const { return m_rows; }

private:
    friend bool ::ReadQuorinResults(Results& reader, const NFilePath& path);
    friend bool ::CreateQuorinAnnotations(Results& reader, Gel& gel);
    friend bool ::ParseQuorinStatus(Results& reader, const char* text);

    void ClearRows();
    /// m_rows from m_storage, once it is complete.
    void ListRows();
    /// An error box titled with the title.
    void ShowError(const std::string& text) const;

    NString m_title;
    int m_job = -1;
    std::string_view m_compoundKey;
    std::string_view m_peptideKey;
    double m_mz = 0;
    double m_time = 0;
    double m_zscore = 0;
    int m_status = 0;
    NDynamicArray<Data*> m_rows; // into m_storage
    std::vector<Data> m_storage;
    std::unique_ptr<char[]> m_table; // the file's bytes, which the keys point into
};
} // namespace Quorin

/// Reads a result table into reader: a header of at most nine lines with a "job" line, the
/// column line starting with "#", then one row per line. True when every row was accepted;
/// false silently when the file cannot be opened, else after an error box naming the fault.
bool ReadQuorinResults(Quorin::Results& reader, const NFilePath& path);
/// After the user agrees, one annotation per pixel of the accepted rows on gel, labelled in the
/// identification category by the row of highest status (ties: nearest the file's end). Answers
/// false when the user declined or cancelled.
bool CreateQuorinAnnotations(Quorin::Results& reader, Gel& gel);
/// A label's text: " V" below status 4, else " R"; " [count]" above 1; a line feed, "text:",
/// a line feed, rowText (job, compound key, peptide key, each ending in a line feed) and a final
/// line feed.
[[nodiscard]] NString MakeQuorinLabelText(int status, int count, const NBaseString& rowText);
/// One of the six status texts (letter case included) into reader's status code.
bool ParseQuorinStatus(Quorin::Results& reader, const char* text);

/// The page of an identification label: the category's engine address, "?" unless it ends with
/// one, and the query of the three words after "text:", each value percent-encoded. Empty for a
/// label of another category or without "text:".
void MakeQuorinLinkLabel(const CategoryLabel& label, NString& out);
/// The same from a label's text and its category's definition.
void MakeQuorinLink(const NBaseString& text, const CategoryData& definition, std::string& out);
/// text with every byte but the unreserved characters of web addresses (letters, digits,
/// "-._~") written as %XX, so that no value can add a parameter or end the query.
void EscapeQuorinQuery(const NBaseString& text, NString& out);
/// Lets the annotations' link opening build identification addresses (at start-up).
void InstallQuorinLinks();
