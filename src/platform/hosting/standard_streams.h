#pragma once
// Where console text goes in text mode, and where run-time reports and a host's own messages
// go: the process's standard output and error unless whoever runs the program sets others.
#include <ostream>

std::ostream& StandardOutput();
std::ostream& StandardError();
// Null for either puts the process's own stream back.
void SetStandardStreams(std::ostream* out, std::ostream* err);
