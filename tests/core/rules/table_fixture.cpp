#include "table_fixture.h"

#include <map>
#include <set>

namespace meldora::testing {

namespace {

// Plain cards used to fill hands a test names only in part.
constexpr const char* kFiller =
    "4S 5S 6S 7S 8S 10S JS QS 4C 5C 6C 7C 8C 10C JC QC 4D 5D 6D 7D 8D 10D JD QD "
    "4S 5S 6S 7S 8S 10S JS QS 4C 5C 6C 7C 8C 10C JC QC 4D 5D 6D 7D 8D 10D JD QD KS KC AS AC";

}  // namespace

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

void Table::Run(const std::string& lines) {
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    const LineResult result = runner_.RunLine(line);
    ASSERT_EQ(result.status, LineStatus::Done) << "line '" << line << "': " << result.message;
  }
}

void Table::DealHand(const Deal& deal) {
  std::map<std::string, int> used;
  // Filler never brings a rank the test names, so a test's melds stay its own.
  std::set<std::string> namedRanks;
  for (const std::string& c : Words(deal.opponent + " " + deal.human + " " + deal.pile + " " + deal.next))
    namedRanks.insert(c.substr(0, c.find('/') == std::string::npos ? c.size() - 1 : c.find('/') - 1));
  std::vector<std::string> filler = Words(kFiller);
  size_t nextFiller = 0;
  const auto fill = [&](const std::string& named) {
    std::vector<std::string> cards = Words(named);
    // Red threes are laid at the deal and replaced: they come on top of the 15.
    size_t redThrees = 0;
    for (const std::string& c : cards) redThrees += (c.rfind("3D", 0) == 0 || c.rfind("3H", 0) == 0) ? 1 : 0;
    while (cards.size() < 15 + redThrees) {
      const std::string& f = filler.at(nextFiller++);
      if (used[f] >= 2 || namedRanks.count(f.substr(0, f.size() - 1))) continue;
      ++used[f];
      cards.push_back(f);
    }
    return cards;
  };
  std::vector<std::string> all;
  // Count every named card before filling, so filler never takes a named copy.
  for (const std::string& c : Words(deal.opponent + " " + deal.human + " " + deal.pile + " " + deal.next))
    ++used[c.substr(0, c.find('/'))];
  for (const auto& part : {fill(deal.opponent), fill(deal.human), Words(deal.pile), Words(deal.next)})
    all.insert(all.end(), part.begin(), part.end());
  std::string stock;
  for (const std::string& c : all) stock += (stock.empty() ? "" : ",") + c;
  Run(std::string("deal first=") + (deal.humanFirst ? "human" : "computer") + " stock=" + stock);
  TakeOutput();
}

std::string Table::TakeOutput() {
  const std::string all = out_.str();
  std::string fresh = all.substr(read_);
  read_ = all.size();
  return fresh;
}

bool Table::Printed(const std::string& text) { return TakeOutput().find(text) != std::string::npos; }

int CardsAccountedFor(const GameState& s) {
  return s.stock.count + s.discardPile.count + s.opponentHand.count + s.humanHand.count + s.opponentMelds.count +
         s.humanMelds.count;
}

}  // namespace meldora::testing
