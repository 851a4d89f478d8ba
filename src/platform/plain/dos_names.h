#pragma once
// The rules of DOS names, as pure functions of the names alone: letters and their case, 8.3 names,
// the short aliases that directory search lists for the other entries, and wildcard masks.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

bool IsAsciiLetter(char c);
bool IsAsciiDigit(char c);
char AsciiUpper(char c);
std::string AsciiUpper(std::string s);
bool EqualsIgnoringCase(const std::string& a, const std::string& b);
// Characters DOS accepts in a name or extension besides letters and digits.
bool Is83Character(char c);
// '\' or '/', between the directories of a DOS name.
bool IsSeparator(char c);

// True when the host name is already a valid 8.3 name (before upper-casing).
bool IsValid83Name(const std::string& hostName);
// DOS names given out before, by host name.
using GivenDosNames = std::unordered_map<std::string, std::string>;
// The DOS names of a directory's entries, given sorted by host name. An entry that was given a
// DOS name before keeps it; valid 8.3 names then keep their upper-case spelling (the first in
// order wins a clash); every other entry then gets the alias BASE~N.EXT with the smallest N not
// yet in use, so the listed names stay unique. Names of different extensions never clash, so
// the names of one extension (its 3-character field, as FcbName gives it) can be made alone:
// the other entries get none.
std::vector<std::string> DosNamesOf(const std::vector<std::string>& hostNames,
                                    const std::optional<std::string>& extensionField = std::nullopt,
                                    const GivenDosNames& given = {});

// A name or mask as the 8 + 3 characters of its name and extension fields, as a DOS file
// control block holds them: upper case, '*' filling the rest of its field with '?', blanks after.
std::string FcbName(const std::string& s);
// Whether a name passes a mask already in its FCB form.
bool FcbMaskMatches(const std::string& fcbMask, const std::string& name83);
// True when the DOS wildcard mask (e.g. "*.PCX", "A?C.*") matches the 8.3 name, any case.
bool MaskMatches(const std::string& mask, const std::string& name83);
