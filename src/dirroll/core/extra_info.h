#pragma once
// Extra file information: creation and access dates, owners, MP3 tags and
// picture sizes for the rows of the file list.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace dr {
class LocalTimes;
}

namespace dr::roll {

class MainModel;
class FileList;

// The fields of the ID3v1 block at the end of a file, each read from its
// fixed place, cut at its first NUL, line breaks made blanks; trailing
// blanks stay. nullopt when the file has no tag (or is no regular file).
struct Mp3Tag {
    std::string title, artist, album, year, comment;
};
std::optional<Mp3Tag> ReadMp3Fields(const std::string& path);
// The same as five labelled lines, or "No tag".
std::string ReadMp3Tag(const std::string& path);

// The value of the line that starts with word: from 11 characters after the
// word's start to the next CR LF. Width and Height are trimmed. Only a word
// at the start of a line counts, so "Artist" within a title is no label.
std::string TagValue(std::string_view text, std::string_view word);

// A picture's pixel size from its header (JPEG, GIF, BMP, PNG).
struct PictureSize {
    int width = 0, height = 0;
};
std::optional<PictureSize> ReadPictureDimensions(const std::string& path);
// "Width    = 1,024\r\nHeight   = 768\r\n"; nullopt when the size cannot be read.
std::optional<std::string> ReadPictureSize(const std::string& path);

// The Created text ("yyyy-mm-dd hh:mm:ss", "" when the file system keeps no
// birth time) and the Accessed text ("yyyy-mm-dd") of a file's times.
std::string CreatedText(bool hasCreated, std::time_t created);
std::string AccessedText(std::time_t accessed);
// The same texts appended to out: the scan makes them for every file on its
// helper threads, without a string each, each thread converting with its own
// LocalTimes.
void AppendCreatedText(std::string& out, bool hasCreated, std::time_t created, LocalTimes* times = nullptr);
void AppendAccessedText(std::string& out, std::time_t accessed, LocalTimes* times = nullptr);
// The headers the pass gives its columns; without pictures their columns are hidden.
void SetExtraInfoHeaders(FileList& files, bool withPictures);

// The pass over every row. False when halted.
bool GetExtraInfoForFiles(MainModel& m, bool withPictures);
// "Get extra Info for each File (MP3, Pics)": asks whether to include pictures.
void ExtraInfoCommand(MainModel& m);

} // namespace dr::roll
