#pragma once
// A file written where the user said: the journal's workbook, the monitor's
// CSV, an inventory. Whatever is at the name stays as it was unless the whole
// new file takes its place: a device, a FIFO, a folder, or a symbolic link in
// a folder others may write, is refused and never written or waited on; the
// new content goes to a file created afresh beside it (never through a link,
// never over anything) and replaces the old one in one step at Commit().
//
//   TOutputFile out(path, "Книга не сохранена: ");
//   write through out.Handle(), or give a library out.LibraryName();
//   out.Commit();
//
// Every failure raises Exception (kFile, logged): what, a text with two {}
// fields, filled with the path and the reason;
// the file made beside it is removed unless committed.

#include <string>

#include "platform/file.h"

class TOutputFile {
 public:
  // Checks path and creates the file beside it.
  TOutputFile(std::string path, std::string what);
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // The new file, open for writing.
  platform::NativeHandle Handle() const { return file_.Get(); }
  // For a library that opens files by name (fopen): the name by which it
  // writes the new file. From then on write only through that library.
  std::string LibraryName();
  // Makes the new file the one at the path (the link's target where a link is followed).
  void Commit();
  // Raises the failure of writing this file for a reason of the caller's.
  [[noreturn]] void Fail(const std::string& reason);

 private:
  [[noreturn]] void FailOs();

  std::string path_;
  std::string what_;
  std::string target_;  // what the new file replaces
  std::string temp_;    // the new file until Commit()
  platform::FileHandle file_;
  bool committed_ = false;
};
