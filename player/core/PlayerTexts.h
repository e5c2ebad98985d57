#pragma once
// The file player's own texts: message boxes, status line, indexing dialog.
// The window and dialogs show them exactly as written here.

namespace dvr::player {

inline constexpr char FOLDER_EMPTY_TEXT[] = "Folder Empty !!!";
inline constexpr char NON_HARD_DISK_TEXT[] = "Error This Folder is Non HARD_DISK";
inline constexpr char CANNOT_OPEN_G723_TEXT[] = "Can't open .g723 file";
inline constexpr char NOW_INDEXING_TEXT[] = "Now Indexing.... Please Wait.";
inline constexpr char INDEX_SUCCESS_TEXT[] = "Index Process Success.";
inline constexpr char INDEX_FAIL_TEXT[] = "Index Process Fail.";
// Behind the number of damaged bytes an index scan passed over.
inline constexpr char DAMAGED_BYTES_TEXT[] = " damaged bytes skipped";
// Behind the path of a file whose index was built but cannot be written; the
// status line of FILE says INDEX_NOT_SAVED_STATUS.
inline constexpr char INDEX_NOT_SAVED_TEXT[] =
    " index not saved: the file cannot be written; it plays from the index made in memory.";
inline constexpr char INDEX_NOT_SAVED_STATUS[] = "Index not saved.";
// Same text as the media library's NOT_EXISTS_INDEX_TEXT (a failed index load).
inline constexpr char NOT_EXISTS_INDEX_TEXT[] = "Not Exists INDEX.";
// The counter of the indexing dialog, with (files done, files in total).
inline constexpr char INDEX_COUNTER_FORMAT[] = "H264 FILE %d / %d";
// Caption of the indexing dialog.
inline constexpr char INDEXING_DIALOG_TITLE[] = "Please Wait Now File Indexing.......";
// Title of the folder browser of FOLDER.
inline constexpr char SELECT_FOLDER_TITLE[] = "SELECT FOLDER";
// The caption time: year, month, day, hour, minute, second.
inline constexpr char CAPTION_TIME_FORMAT[] = "%d-%02d-%02d %02d:%02d:%02d";
// The rename message of FILE is old path + RENAME_ARROW + new path + RENAME_DONE,
// run together without blanks or line breaks.
inline constexpr char RENAME_ARROW[] = "--> ";
inline constexpr char RENAME_DONE[] = "Changed.";

// Names and suffixes, compared case-sensitively.
inline constexpr char VIDEO_EXTENSION[] = ".H264";
inline constexpr char AUDIO_EXTENSION[] = ".g723";
inline constexpr char AVI_EXTENSION[] = ".AVI";
// What FILE refuses, the extension without its dot.
inline constexpr char AUDIO_EXTENSION_BARE[] = "g723";
// The suffix of a download's channel file ("01CAMERA_REMOTE_BACKUP").
inline constexpr char DOWNLOAD_SUFFIX[] = "CAMERA_REMOTE_BACKUP";

} // namespace dvr::player
