/*
 * Turns host file names into the 8.3 names a DOS program sees, and tests such names against
 * wildcard masks. DosNamesOf runs three passes over the entries, all drawing on one set of taken
 * names, so an earlier pass has first claim on a name and a later one works round it. FcbName
 * spreads masks and names alike into fixed 8 + 3 fields, after which matching compares them
 * position by position. Nothing is kept between calls; names given before come in from the caller.
 */
#include "platform/plain/dos_names.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string AsciiUpper(std::string s) {
  for (char& c : s) c = AsciiUpper(c);
  return s;
}

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

bool Is83Character(char c) {
  static const std::string Punctuation = "!#$%&'()-@^_`{}~";
  return IsAsciiLetter(c) || IsAsciiDigit(c) || Punctuation.find(c) != std::string::npos;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Without a dot, substr takes the whole string as the name. README and A.B pass; "A." fails for
// its empty extension, .TXT for its empty name and A.B.C for its second dot.
bool IsValid83Name(const std::string& hostName) {
  const size_t dot = hostName.find('.');
  if (dot != std::string::npos && hostName.find('.', dot + 1) != std::string::npos) return false;
  const std::string name = hostName.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : hostName.substr(dot + 1);
  if (name.empty() || name.size() > 8) return false;
  if (dot != std::string::npos && (ext.empty() || ext.size() > 3)) return false;
  return std::all_of(name.begin(), name.end(), Is83Character) &&
         std::all_of(ext.begin(), ext.end(), Is83Character);
}

namespace {

// One field of a DOS file control block: up to width characters upper-cased, '*' filling
// the rest with '?', then blank padding.
std::string FcbField(const std::string& part, size_t width) {
  std::string field;
  for (char c : part) {
    if (field.size() == width) break;
    if (c == '*') {
      field.resize(width, '?');
      break;
    }
    field += AsciiUpper(c);
  }
  field.resize(width, ' ');
  return field;
}

// A short alias's base or extension: spaces and points dropped, upper case, other misfits as '_'.
std::string AliasPart(const std::string& part, size_t maxLength) {
  std::string out;
  for (char c : part) {
    if (out.size() == maxLength) break;
    if (c == ' ' || c == '.') continue;
    out += Is83Character(c) ? AsciiUpper(c) : '_';
  }
  return out;
}

// The extension, in its 3-character field, of the DOS name an entry gets: its own for a valid
// 8.3 name, else its alias's.
std::string DosExtensionField(const std::string& host) {
  // Has to split and shorten the name just as the alias pass of DosNamesOf does, or a listing made
  // for one extension would miss entries that the full listing shows under it.
  if (IsValid83Name(host)) {
    const size_t dot = host.find('.');
    return FcbField(dot == std::string::npos ? "" : host.substr(dot + 1), 3);
  }
  const size_t lastDot = host.rfind('.');
  const bool hasExtension = lastDot != std::string::npos && lastDot != 0;
  return FcbField(hasExtension ? AliasPart(host.substr(lastDot + 1), 3) : "", 3);
}

}  // namespace

std::vector<std::string> DosNamesOf(const std::vector<std::string>& hostNames,
                                    const std::optional<std::string>& extensionField,
                                    const GivenDosNames& given) {
  std::vector<std::string> dosNames(hostNames.size());
  std::vector<bool> wanted(hostNames.size(), true);
  if (extensionField)
    for (size_t i = 0; i < hostNames.size(); ++i)
      wanted[i] = DosExtensionField(hostNames[i]) == *extensionField;
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, unsigned> nextNumber;
  // A name given before stays with its entry, so that a name once shown leads where it did.
  if (!given.empty())
    for (size_t i = 0; i < hostNames.size(); ++i) {
      if (!wanted[i]) continue;
      const auto kept = given.find(hostNames[i]);
      // A second entry with the same given name finds it taken and is left to the later passes.
      if (kept != given.end() && taken.insert(kept->second).second) dosNames[i] = kept->second;
    }
  for (size_t i = 0; i < hostNames.size(); ++i) {
    if (!wanted[i] || !dosNames[i].empty() || !IsValid83Name(hostNames[i])) continue;
    std::string upper = AsciiUpper(hostNames[i]);
    // README.TXT and readme.txt both come to README.TXT: the first takes it, and the second gets
    // README~1.TXT from the alias pass.
    if (taken.insert(upper).second) dosNames[i] = std::move(upper);
  }
  for (size_t i = 0; i < hostNames.size(); ++i) {
    if (!wanted[i] || !dosNames[i].empty()) continue;
    const std::string& host = hostNames[i];
    const size_t lastDot = host.rfind('.');
    // A dot in front starts no extension: .profile gives PROFIL~1, while "my notes.text" gives
    // MYNOTE~1.TEX.
    const bool hasExtension = lastDot != std::string::npos && lastDot != 0;
    std::string base = AliasPart(hasExtension ? host.substr(0, lastDot) : host, 6);
    if (base.empty()) base = "_";
    const std::string ext = hasExtension ? AliasPart(host.substr(lastDot + 1), 3) : "";
    // Aliases of one base and extension are numbered upwards, so each search starts past the last.
    unsigned& start = nextNumber[base + "." + ext];
    for (unsigned n = start + 1;; ++n) {
      const std::string suffix = "~" + std::to_string(n);
      // The base gives way to the number within 8 characters: LONGNA~9 is followed by LONGN~10. A
      // cut base can meet another base's alias, so each candidate is still checked against taken.
      std::string candidate = base.substr(0, std::min(base.size(), 8 - suffix.size())) + suffix;
      if (!ext.empty()) candidate += "." + ext;
      if (taken.insert(candidate).second) {
        start = n;
        dosNames[i] = std::move(candidate);
        break;
      }
    }
  }
  return dosNames;
}

// A mask without a dot gets a blank extension, so * alone matches only names that have none, while
// *.* becomes eleven '?' and matches them all.
std::string FcbName(const std::string& s) {
  const size_t dot = s.rfind('.');
  if (dot == std::string::npos) return FcbField(s, 8) + FcbField("", 3);
  return FcbField(s.substr(0, dot), 8) + FcbField(s.substr(dot + 1), 3);
}

bool FcbMaskMatches(const std::string& fcbMask, const std::string& name83) {
  const std::string fcbName = FcbName(name83);
  for (size_t i = 0; i < fcbMask.size(); ++i)
    if (fcbMask[i] != '?' && fcbMask[i] != fcbName[i]) return false;
  return true;
}

bool MaskMatches(const std::string& mask, const std::string& name83) {
  return FcbMaskMatches(FcbName(mask), name83);
}
