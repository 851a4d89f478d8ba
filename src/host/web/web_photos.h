#pragma once
// Photos the player hands the page (its Add picture button, or files dropped on it): each one the
// page decoded becomes a new picture of the folder played in, made by the picture converter's colour
// code and named by its rules, replacing nothing; a PCX file is taken as it is.
#include <string>

// Adds the count photos of the batch the page handed over last, tells the page what each became
// or why it could not be added, and returns the first picture's name without .PCX (empty when
// none was made). A photo that cannot be added is that photo's failure alone.
std::string AddPhotosFromPage(int count);
