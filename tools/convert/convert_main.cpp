// tesselimbra-convert: makes a picture the game can load from a common image file.
#if defined(_WIN32)
#include <windows.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/player_folder.h"
#include "app/utf8_names.h"
#include "image_files.h"

namespace {

// Shell scripts can tell a failed conversion (1) from a wrong command line (2).
constexpr int ExitError = 1;
constexpr int ExitUsage = 2;

// The literals join into one string after the preprocessor has picked a branch, so each branch
// must leave a whole sentence, and both branches of the last one must carry the semicolon. The
// folders named here have to agree with ChooseFolder, and the exit codes with ExitError and
// ExitUsage.
const char* const Help =
    "Usage: tesselimbra-convert [OPTIONS] INPUT [OUTPUT.PCX]\n"
    "\n"
    "Converts an image (PNG, JPEG, BMP, GIF, TGA, PCX, TIFF, WebP, PNM or QOI, of at most 50\n"
    "megapixels) into a 16-colour PCX picture that TESSELIMBRA loads with PATTERNS: 488 x 290\n"
    "pixels in four planes, the size of the picture area, scaled for the screen's tall pixels so\n"
    "that the image keeps its shape on a 4:3 screen, upright as its EXIF orientation says.\n"
    "\n"
    "Colour 0 always shows black and colours 12-15 the game's green, dark grey, light grey and\n"
    "white; the converter chooses colours 1-11 from the 64 EGA colours to suit the image and\n"
    "dithers with all sixteen.\n"
    "\n"
    "Options:\n"
    "  --fit               keep the whole image, with black bars (default: fill the area and\n"
    "                      crop what overflows, around the centre)\n"
    "  --dither fs|none    error diffusion (fs, the default) or flat nearest colours (none,\n"
    "                      for drawings and flat art)\n"
    "  --keep-scaled FILE  also write the scaled image before colour reduction as a PNG, 488 x\n"
    "                      290 with the same pixel shape (for comparisons)\n"
    "  --dir DIR           write into DIR instead of your folder (when no OUTPUT is given)\n"
    "  --help              show this text\n"
    "\n"
    "Without OUTPUT the picture goes into your folder, where the game plays and PATTERNS lists\n"
#if defined(_WIN32)
    "it: %APPDATA%\\tesselimbra. A folder that does not\n"
#else
    "it: $XDG_DATA_HOME/tesselimbra, or ~/.local/share/tesselimbra. A folder that does not\n"
#endif
    "exist yet is made with the bundled pictures, as the game's first start makes it. The\n"
    "picture is named in the DOS form from the input's name: its letters and digits in upper\n"
    "case, at most eight (holiday.jpg gives HOLIDAY.PCX), PICTURE.PCX when it has none, with a\n"
    "number at the end when the name is taken (HOLIDAY1.PCX, HOLIDAY2.PCX ...). It says where\n"
    "the picture went.\n"
    "\n"
    "Name an OUTPUT in the same DOS form NAME.PCX (at most 8 letters) so that the game lists it\n"
    "as it is; it replaces a file of that name. The file is written complete or not at all.\n"
    "\n"
    "Exit codes: 0 done, 1 the input cannot be read or the output cannot be written, 2 a bad\n"
#if defined(_WIN32)
    "command line, or no OUTPUT and no folder (APPDATA names none).\n";
#else
    "command line, or no OUTPUT and no folder (neither XDG_DATA_HOME nor HOME names one).\n";
#endif

// Returns the exit code so that main can report and leave in one statement.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "tesselimbra-convert: %s\nTry 'tesselimbra-convert --help'.\n", problem.c_str());
  return ExitUsage;
}

// The folder a picture goes into when no output is named: DIR of --dir, else the player's own.
bool ChooseFolder(const std::string& dirOption, std::filesystem::path& folder) {
  // An empty option means that --dir was not given; main refuses an empty value for it, so the two
  // cannot be confused.
  if (!dirOption.empty()) {
    folder = PathOf(dirOption);
    return true;
  }
#if defined(_WIN32)
  const wchar_t* appData = _wgetenv(L"APPDATA");
  const auto own = AppDataPlayerFolder(appData != nullptr ? appData : L"");
#else
  const auto own = DefaultPlayerFolder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
#endif
  // Left to the caller to report, as the message names different variables on each platform.
  if (!own) return false;
  folder = *own;
  return true;
}

// Makes the folder as the game's first start makes it; false when it cannot be had.
bool PrepareFolder(const std::filesystem::path& folder) {
#if defined(_WIN32)
  // Room for the longest path Windows can give. The call returns the length without the closing
  // zero, so the resize cuts the buffer to the name itself, or to nothing when the call fails.
  std::wstring module(32768, L'\0');
  module.resize(GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size())));
  const std::filesystem::path executable(module);
#else
  std::error_code ec;
  // The link leads to the running program. With the error code given, a failure yields an empty
  // path instead of an exception.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
#endif
  std::string message;
  // The place of the executable is what the bundled pictures are found from. The message is
  // printed whatever the outcome, so a folder that can be used may still come with one.
  const FolderOutcome outcome = PreparePlayerFolder(folder, BundledPicturesFolder(executable), message);
  if (!message.empty()) std::fprintf(stderr, "tesselimbra-convert: %s\n", message.c_str());
  if (outcome == FolderOutcome::Made)
    std::printf("Made %s, with copies of the bundled pictures.\n", TextOf(folder).c_str());
  return outcome != FolderOutcome::Failed;
}

}  // namespace

// Works in three stages: read the words, check that they agree with each other, then load, convert
// and write. Nothing is written before the checks have passed, so a bad command line leaves the
// disk as it was.
int main(int argc, char** argv) {
#if defined(_WIN32)
  // Declared at the function's level because argv is taken from it and read until the options are
  // done.
  Utf8Arguments utf8;
  argc = utf8.Count();
  argv = utf8.Words();
#endif
  convert::Options options;
  std::string keepScaled;
  std::string dirOption;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Acts as soon as it is met: words after it are not looked at, but a bad option before it has
    // already ended the run.
    if (arg == "--help" || arg == "-h") {
      std::fputs(Help, stdout);
      return 0;
    } else if (arg == "--fit") {
      options.fit = convert::Fit::Letterbox;
    } else if (arg == "--dither" || arg == "--keep-scaled" || arg == "--dir") {
      if (i + 1 >= argc) return Usage("option " + arg + " needs a value");
      // The next word is taken whatever it looks like, so "--dir --fit" names a folder called
      // --fit. When an option is repeated, the last value counts.
      const std::string value = argv[++i];
      if (arg == "--dir") {
        if (value.empty()) return Usage("--dir needs a folder name");
        dirOption = value;
      } else if (arg == "--keep-scaled") {
        if (value.empty()) return Usage("--keep-scaled needs a file name");
        keepScaled = value;
      } else if (value == "fs") {
        options.dither = convert::Dither::FloydSteinberg;
      } else if (value == "none") {
        options.dither = convert::Dither::None;
      } else {
        return Usage("--dither takes fs or none, not '" + value + "'");
      }
    } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
      return Usage("unknown option " + arg);
    } else {
      // Everything after "--" is a file name, which lets a name begin with a dash. A lone "-" gets
      // here too and is an ordinary name.
      if (arg == "--") {
        for (++i; i < argc; ++i) files.emplace_back(argv[i]);
        break;
      }
      files.push_back(arg);
    }
  }
  if (files.empty() || files.size() > 2) return Usage("give one input image and at most one output file");
  if (files.size() == 2 && !dirOption.empty()) return Usage("give an output file or --dir DIR, not both");
  for (const std::string& file : files)
    if (file.empty()) return Usage("a file name is empty");
  // Empty stands for no output named, and the checks below skip it.
  const std::string output = files.size() == 2 ? files[1] : "";
  // Writing over the input (by any name, or a link to it) would lose the picture it is made from.
  for (const std::string& target : {output, keepScaled}) {
    if (!target.empty() && convert::SameFile(files[0], target)) {
      std::fprintf(stderr, "tesselimbra-convert: cannot write %s: it is the input image\n", target.c_str());
      return ExitError;
    }
  }
  // Equal text is caught directly, and other spellings of one file are left to SameFile. Without
  // an OUTPUT there is no name to compare yet, since it is chosen only at the write.
  if (!keepScaled.empty() && !output.empty() &&
      (keepScaled == output || convert::SameFile(keepScaled, output))) {
    return Usage("--keep-scaled names the output file");
  }
  // The folder is only chosen here, so that a missing one is reported before the work of
  // converting. It is made further down, once the picture is ready, so an input that cannot be
  // read does not leave a new folder behind.
  std::filesystem::path folder;
  if (files.size() == 1 && !ChooseFolder(dirOption, folder))
#if defined(_WIN32)
    return Usage("APPDATA names no folder; give --dir DIR or an output file");
#else
    return Usage("neither XDG_DATA_HOME nor HOME names a folder; give --dir DIR or an output file");
#endif
  try {
    const convert::ScaledImage scaled = convert::LoadScaledImage(files[0], options.fit);
    // Saved before the colours are reduced, so this file stays even if a later step fails.
    if (!keepScaled.empty()) convert::SaveImagePng(scaled.image, keepScaled);
    const convert::Picture picture = convert::ConvertScaledImage(scaled, options.dither);
    // The whole PCX is built in memory before the output is touched.
    const std::vector<uint8_t> bytes = convert::EncodePcx(picture);
    std::string written;
    if (files.size() == 2) {
      convert::WriteFileAtomically(files[1], bytes);
      written = files[1];
    } else {
      if (!PrepareFolder(folder)) return ExitError;
      // The name used comes back from the write, because a number may have been added to find a
      // free one; it is joined to the folder for the message.
      written = TextOf(folder / PathOf(convert::WriteUnderFreeName(TextOf(folder), files[0], bytes)));
    }
    std::printf("%s: %d x %d, colours 1-11 are EGA codes", written.c_str(), convert::PictureWidth,
                convert::PictureHeight);
    // Colours 0 and 12-15 are the same for every picture, so just the eleven chosen ones are
    // listed.
    for (int i = 1; i <= 11; ++i) std::printf(" %d", picture.codes[static_cast<size_t>(i)]);
    std::printf("\n");
  } catch (const convert::ConvertError& error) {
    // A ConvertError from any step above ends here, whether it arose in reading, converting or
    // writing, and gives exit code 1.
    std::fprintf(stderr, "tesselimbra-convert: %s\n", error.what());
    return ExitError;
  }
  return 0;
}
