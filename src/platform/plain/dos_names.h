#pragma once
// The rules of DOS names, as pure functions of the names alone.
#include <string>

// True when the DOS wildcard mask (e.g. "*.PCX", "A?C.*") matches the 8.3 name, any case.
bool MaskMatches(const std::string& mask, const std::string& name83);
// True when the host name is already a valid 8.3 name (before upper-casing).
bool IsValid83Name(const std::string& hostName);
