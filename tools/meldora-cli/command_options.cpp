#include "command_options.h"

namespace meldora {

namespace {

// Words pass through the parser byte for byte, one Latin-1 character a byte: a file name or a
// nickname comes back as given, in whatever encoding, and the option names are plain ASCII.
QString FromWord(const std::string& word) { return QString::fromLatin1(word.data(), qsizetype(word.size())); }
std::string ToWord(const QString& text) { return text.toLatin1().toStdString(); }

std::vector<std::string> ToWords(const QStringList& texts) {
  std::vector<std::string> words;
  for (const QString& text : texts) words.push_back(ToWord(text));
  return words;
}

}  // namespace

bool ParseWords(QCommandLineParser& parser, const std::vector<std::string>& words) {
  QStringList arguments{"meldora-cli"};
  for (const std::string& word : words) arguments << FromWord(word);
  return parser.parse(arguments);
}

std::string ParseError(const QCommandLineParser& parser) { return ToWord(parser.errorText()); }

std::vector<std::string> Values(const QCommandLineParser& parser, const QCommandLineOption& option) {
  return ToWords(parser.values(option));
}

std::vector<std::string> PositionalWords(const QCommandLineParser& parser) {
  return ToWords(parser.positionalArguments());
}

}  // namespace meldora
