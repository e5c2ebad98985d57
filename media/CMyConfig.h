#pragma once
// An ini-style settings file (Setting.ini) held as an ordered map of
// (section, key) to value and written back whole.
//
// Look-ups ignore the letter case of section and key (ASCII A..Z only); the
// file keeps the case of the last writer. Entries are ordered by lower-cased
// section, then lower-cased key, compared byte by byte as unsigned characters
// (as strcmp does), so keys without a section come first and the saved file
// is sorted.
//
// File format: "[section]" lines and "key=value" lines, CR LF line ends, two
// empty lines between sections and at the end. Reading accepts CR LF or LF,
// trims spaces, tabs, CR and LF from both ends of each line, drops empty lines,
// lines without "=" and lines starting with "="; "key = value" keeps the blanks
// as part of key and value, and a later duplicate (in any letter case)
// replaces an earlier one. Lines are read whole, however long.
//
// Save writes through a temporary file in the same folder and a rename, so a
// failed save (full disk, read-only folder) leaves the old file as it was and
// returns 0.
//
// Threads: no lock; each instance is used by one thread (the UI thread).

#include "media/ConfigEntry.h"

#include <map>
#include <string>
#include <utility>

class CMyConfig {
public:
    CMyConfig();
    virtual ~CMyConfig();

    // Stores the file name, then Load(); returns Load()'s result.
    int LoadFrom(const std::string& fileName);
    // Replaces all entries by the file's; 1 when it was read, 0 when the file
    // name is empty or the file cannot be opened (no entries remain then).
    int Load();
    // Stores the file name, then Save(); returns Save()'s result.
    int SaveAs(const std::string& fileName);
    // Writes all entries; 1 when the file was written, 0 when the file name is
    // empty or the file could not be written (the old file is then unchanged).
    int Save();

    // Inserts or replaces the entry of (section, key) with the texts as given.
    // Always 1.
    int SetString(const std::string& section, const std::string& key, const std::string& value);
    // The value of (section, key), or the empty text when there is none.
    std::string GetString(const std::string& section, const std::string& key) const;

    const std::string& FileName() const { return m_fileName; }

private:
    using EntryKey = std::pair<std::string, std::string>; // lower-cased section, key

    static EntryKey MakeKey(const std::string& section, const std::string& key);
    void ParseLine(std::string line, std::string& section);
    std::string Format() const;

    std::string m_fileName;
    // std::string compares its bytes as unsigned char, as strcmp does.
    std::map<EntryKey, ConfigEntry> m_entries;
};
