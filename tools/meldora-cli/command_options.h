#pragma once

#include <QCommandLineParser>

#include <string>
#include <vector>

namespace meldora {

// Reads the words of a command line after the program's name (or the subcommand's) with the
// options added to the parser: false when an option is unknown or lacks its value, and
// ParseError() says which.
bool ParseWords(QCommandLineParser& parser, const std::vector<std::string>& words);
std::string ParseError(const QCommandLineParser& parser);

// Every value given to the option, in the order given.
std::vector<std::string> Values(const QCommandLineParser& parser, const QCommandLineOption& option);
// The words that are no option nor an option's value.
std::vector<std::string> PositionalWords(const QCommandLineParser& parser);

}  // namespace meldora
