#pragma once
// One setting of a CMyConfig: section, key and value in the letter case in
// which they were last stored.

#include <string>

struct ConfigEntry {
    std::string section;
    std::string key;
    std::string value;
};
