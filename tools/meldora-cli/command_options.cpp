#include "command_options.h"

namespace meldora {

namespace {

// Words come from argv, in the terminal's encoding, and go back to file names and scripts in it.
QString FromWord(const std::string& word) { return QString::fromLocal8Bit(word.data(), qsizetype(word.size())); }
std::string ToWord(const QString& text) { return text.toLocal8Bit().toStdString(); }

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
