/*
 * Keeps settings in an ordered map whose keys are lower-cased copies, while each entry holds
 * section, key and value as last written. Loading feeds the file line by line to the parser, which
 * carries the current section from line to line and stores pairs through SetString, as callers do.
 * Saving turns the whole map into one text and hands it over for an atomic write, so comments and
 * unparsed lines of a loaded file are not written back.
 */
#include "media/CMyConfig.h"

#include "platform/paths/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

constexpr const char* kBlanks = " \t\r\n";

// Changes A..Z alone, whatever the locale, so bytes of multi-byte characters stay as they are.
std::string lowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

} // namespace

CMyConfig::CMyConfig() = default;

CMyConfig::~CMyConfig()
{
    m_entries.clear();
}

CMyConfig::EntryKey CMyConfig::MakeKey(const std::string& section, const std::string& key)
{
    return {lowerAscii(section), lowerAscii(key)};
}

int CMyConfig::LoadFrom(const std::string& fileName)
{
    m_fileName = fileName;
    return Load();
}

int CMyConfig::Load()
{
    // Cleared before the first check, so every failing return leaves no old entries behind.
    m_entries.clear();
    if (m_fileName.empty())
        return 0;
    std::error_code error;
    if (std::filesystem::is_directory(m_fileName, error))
        return 0; // opens on Linux, but reads nothing
    std::ifstream in(m_fileName, std::ios::binary);
    if (!in)
        return 0;
    std::string section;
    // `section` lives outside the loop because a header line applies to all pairs after it.
    for (std::string line; std::getline(in, line);)
        ParseLine(std::move(line), section);
    return 1;
}

void CMyConfig::ParseLine(std::string line, std::string& section)
{
    // The text ends at a NUL byte, as the C string functions that wrote it see it.
    const size_t nul = line.find('\0');
    if (nul != std::string::npos)
        line.resize(nul);
    const size_t first = line.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        return;
    const size_t last = line.find_last_not_of(kBlanks);
    line = line.substr(first, last - first + 1);

    // The size test keeps a lone "[" from matching; "[]" returns to the empty section.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
        section = line.substr(1, line.size() - 2);
        return;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0)
        return;
    // Splits at the first "=", so "a=b=c" stores key "a" with value "b=c".
    SetString(section, line.substr(0, equals), line.substr(equals + 1));
}

int CMyConfig::SaveAs(const std::string& fileName)
{
    m_fileName = fileName;
    return Save();
}

std::string CMyConfig::Format() const
{
    std::string text;
    const std::string* header = nullptr; // section of the last header written
    bool firstEntry = true;
    for (const auto& [ignored, entry] : m_entries) {
        // Compares the spelling, not the lower-cased key: entries under "Net" and "NET" get
        // separate headers, which loading folds together again.
        if (!entry.section.empty() && (!header || entry.section != *header)) {
            if (!firstEntry)
                text += "\n\n";
            text += "[" + entry.section + "]\n";
            header = &entry.section;
        }
        text += entry.key + "=" + entry.value + "\n";
        firstEntry = false;
    }
    text += "\n\n";

    // Text mode: every "\n" goes to the file as CR LF.
    std::string crlf;
    // Only a size guess of one line end per eight characters; the string still grows when lines
    // are shorter.
    crlf.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return crlf;
}

int CMyConfig::Save()
{
    if (m_fileName.empty())
        return 0;
    const auto result = dvr::paths::writeFileAtomically(m_fileName, Format());
    return result == dvr::paths::AtomicWriteResult::ok ? 1 : 0;
}

int CMyConfig::SetString(const std::string& section, const std::string& key,
                         const std::string& value)
{
    m_entries.insert_or_assign(MakeKey(section, key), ConfigEntry{section, key, value});
    return 1;
}

std::string CMyConfig::GetString(const std::string& section, const std::string& key) const
{
    const auto found = m_entries.find(MakeKey(section, key));
    return found == m_entries.end() ? std::string() : found->second.value;
}
