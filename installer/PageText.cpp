#include "PageText.h"

#include <cstring>

namespace {

// The working values of one paint, shared between the walk over the text
// and FlushLine.
class TPageTextLayout {
 public:
  TPageTextLayout(int BoxWidth, int Top, const TPageTextFont& Font)
      : font_(Font),
        maxWidth_(BoxWidth - kPageTextMargins),
        blankWidth_(Font.TextWidth(" ")),
        lineHeight_(Font.TextHeight("Tg") + kPageTextLeading),
        y_(Top),
        lineWidth_(-blankWidth_) {}

  std::vector<TPageTextPiece> Run(const std::string& text) {
    const std::size_t last = text.size() - 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const bool blank = text[i] == ' ';
      if (!blank) word_ += text[i];
      if (!blank && i != last) continue;
      wordWidth_ = font_.TextWidth(word_);
      if (i == last || lineWidth_ + wordWidth_ + blankWidth_ > maxWidth_) {
        FlushLine();
      } else {
        line_ += word_;
        line_ += ' ';
        lineWidth_ += blankWidth_ + wordWidth_;
        ++lineWords_;
      }
      word_.clear();
    }
    if (!line_.empty()) FlushLine();
    return std::move(pieces_);
  }

 private:
  // Draws the line collected so far, stretched unless it is the paragraph's
  // last or holds fewer than two words, and starts the next one with the
  // word that did not fit.
  void FlushLine() {
    int gap = blankWidth_;
    if (lineWidth_ + wordWidth_ + blankWidth_ < maxWidth_ || lineWords_ < 2) {
      line_ += word_;
      word_.clear();
    } else {
      gap = (maxWidth_ - lineWidth_ + (lineWords_ - 1) * blankWidth_) / (lineWords_ - 1);
    }
    DrawLine(gap);
    y_ += lineHeight_;
    if (!word_.empty()) {
      line_ = word_ + ' ';
      lineWidth_ = wordWidth_;
      lineWords_ = 1;
      word_.clear();
    } else {
      line_.clear();
      lineWidth_ = -blankWidth_;
      lineWords_ = 0;
    }
  }

  void DrawLine(int gap) {
    int x = kPageTextLeft;
    std::string piece;
    for (std::size_t i = 0; i < line_.size(); ++i) {
      const bool blank = line_[i] == ' ';
      if (!blank) piece += line_[i];
      if (!blank && i + 1 != line_.size()) continue;
      // An empty piece still takes its gap: that is how two blanks in a
      // row, or leading blanks, show.
      if (!piece.empty()) pieces_.push_back({x, y_, piece});
      x += font_.TextWidth(piece) + gap;
      piece.clear();
    }
  }

  const TPageTextFont& font_;
  const int maxWidth_;
  const int blankWidth_;
  const int lineHeight_;
  int y_;
  std::string word_;
  int wordWidth_ = 0;
  std::string line_;
  int lineWords_ = 0;
  int lineWidth_;
  std::vector<TPageTextPiece> pieces_;
};

}  // namespace

std::vector<TPageTextPiece> LayOutPageText(const char* Text, int BoxWidth, int Top,
                                           const TPageTextFont& Font) {
  if (Text == nullptr || Text[0] == '\0') return {};
  return TPageTextLayout(BoxWidth, Top, Font).Run(Text);
}
