/*
 * Fills "{}" fields of a message in order and translates it when asked, falling back to the filled
 * Russian text when a translation's field count differs from the source's.
 */
#include "platform/failure.h"

#include "platform/catalogue.h"

namespace {

size_t FieldCount(const std::string& text) {
  size_t count = 0;
  // Counts non-overlapping pairs: "{}{}" holds two.
  for (size_t at = text.find("{}"); at != std::string::npos; at = text.find("{}", at + 2)) ++count;
  return count;
}

}  // namespace

std::string FillFields(const std::string& source, const std::vector<std::string>& args) {
  std::string text;
  size_t from = 0;
  for (const std::string& arg : args) {
    const size_t at = source.find("{}", from);
    // Arguments beyond the fields are dropped; fields beyond the arguments stay as literal "{}".
    if (at == std::string::npos) break;
    text.append(source, from, at - from);
    text += arg;
    from = at + 2;
  }
  text.append(source, from, std::string::npos);
  return text;
}

Exception::Exception(std::string message, FailureKind kind, std::optional<FailureFacts> facts)
    : source_(message), message_(std::move(message)), kind_(kind), facts_(std::move(facts)) {}

Exception::Exception(std::string source, std::vector<std::string> args, FailureKind kind,
                     std::optional<FailureFacts> facts)
    : source_(std::move(source)),
      args_(std::move(args)),
      message_(FillFields(source_, args_)),
      kind_(kind),
      facts_(std::move(facts)) {}

std::string Exception::Text() const {
  // A translation whose fields do not match the source's (a catalogue's
  // fault the catalogues' check catches) gives way to the source.
  const std::string translated = platform::Tr(source_);
  if (args_.empty()) return translated;
  if (FieldCount(translated) != FieldCount(source_)) return message_;
  return FillFields(translated, args_);
}
