/*
 * Implements a write-only libzip source over a file handle the caller opened: libzip drives
 * Callback, which writes at a tracked position and syncs the file on commit. The Sink state lives
 * on the heap from CreateFileSink until libzip sends ZIP_SOURCE_FREE.
 */
#include "log/zip_file_sink.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/file.h"

namespace {

struct Sink {
  platform::NativeHandle file = platform::kInvalidHandle;
  // position is where the next write lands; size is the highest offset written so far, which seeks
  // from the end are measured against.
  zip_uint64_t position = 0;
  zip_uint64_t size = 0;
  zip_error_t error;
};

zip_int64_t Fail(Sink* sink, int code) {
  zip_error_set(&sink->error, code, 0);
  return -1;
}

zip_int64_t Callback(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
  auto* sink = static_cast<Sink*>(user);
  switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT: {
      // An empty file: libzip starts a new archive on it.
      auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &sink->error);
      if (!st) return -1;
      zip_stat_init(st);
      st->size = 0;
      st->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&sink->error, data, len);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&sink->error);
      delete sink;
      return 0;
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
    case ZIP_SOURCE_REMOVE:
    case ZIP_SOURCE_ROLLBACK_WRITE:
      // Nothing to do for these: the file stays open as the caller gave it, and bytes already
      // written are not undone here.
      return 0;
    case ZIP_SOURCE_BEGIN_WRITE:
      sink->position = sink->size = 0;
      return 0;
    case ZIP_SOURCE_WRITE:
      if (!platform::WriteAt(sink->file, data, len, static_cast<int64_t>(sink->position)))
        return Fail(sink, ZIP_ER_WRITE);
      sink->position += len;
      // A write after a seek back, say 30 bytes at offset 0 once size is 1000, leaves size at
      // 1000.
      sink->size = std::max(sink->size, sink->position);
      return static_cast<zip_int64_t>(len);
    case ZIP_SOURCE_SEEK_WRITE: {
      // Turns libzip's offset and whence into an absolute position; below zero means the error is
      // already stored in sink->error.
      const zip_int64_t to =
          zip_source_seek_compute_offset(sink->position, sink->size, data, len, &sink->error);
      if (to < 0) return -1;
      sink->position = static_cast<zip_uint64_t>(to);
      return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
      return static_cast<zip_int64_t>(sink->position);
    case ZIP_SOURCE_COMMIT_WRITE:
      // Commit reports success only once the data has reached the disk.
      return platform::SyncData(sink->file) ? 0 : Fail(sink, ZIP_ER_WRITE);
    default:
      return Fail(sink, ZIP_ER_OPNOTSUPP);
  }
}

}  // namespace

zip_source_t* CreateFileSink(platform::NativeHandle file, zip_error_t* error) {
  // If creating the source fails, the unique_ptr still frees the Sink.
  auto sink = std::make_unique<Sink>();
  sink->file = file;
  zip_error_init(&sink->error);
  zip_source_t* source = zip_source_function_create(Callback, sink.get(), error);
  if (!source) {
    zip_error_fini(&sink->error);
    return nullptr;
  }
  sink.release();  // freed by the source's ZIP_SOURCE_FREE
  return source;
}
