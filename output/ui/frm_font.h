// FrmFont ("字体"): picks the font of one text line of the printed tables: a
// name from the installed fonts (names beginning with "@" left out), a size
// typed or taken from the twenty sizes of the bar (with the traditional
// Chinese size names beside them), "加粗" and "斜体", and a sample in the
// chosen font. "确定" gives the chosen values, "取消" the values it was given.
#pragma once

#include <QDialog>
#include <array>

#include "output/print_settings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;

namespace karvela::model {
struct SchoolModel;
}

namespace karvela::output {

// The sizes of the bar, top (position 0) to bottom.
inline constexpr std::array<int, 20> kFontBarSizes = {72, 48, 42, 36, 28, 24, 22, 20, 18, 16,
                                                      15, 14, 12, 11, 10, 9,  8,  7,  6,  5};
// The bar position of a typed size: the first of the bar's sizes not larger
// than it (the smallest size's position when every size is larger).
int fontBarPosition(int size);
// The traditional Chinese name beside a bar size ("初号" ... "六号"), "" for none.
const char* fontSizeName(int size);
// The sample text: the first subject's name (mode 1), the first teacher's
// (mode 2) or the first class's (mode 3); "字" when that name is empty.
std::string fontSampleText(const model::SchoolModel& m, int mode);

class FrmFont : public QDialog {
    Q_OBJECT
public:
    FrmFont(const FontChoice& given, const std::string& sample, QWidget* parent = nullptr);

    // The values "确定" gives; the given ones until then and after "取消".
    FontChoice chosen() const;
    // Shows the dialog modally and returns what it gave back.
    static FontChoice choose(const FontChoice& given, const std::string& sample, QWidget* parent);

private:
    void typed();
    void moved(int position);
    void showSample();

    FontChoice given_;
    bool accepted_ = false;
    bool syncing_ = false;
    QListWidget* lvFont_ = nullptr;
    QLineEdit* edtSize_ = nullptr;
    QSlider* tbSize_ = nullptr;
    QLabel* lblSizeName_ = nullptr;
    QCheckBox* chkBold_ = nullptr;
    QCheckBox* chkItalic_ = nullptr;
    QLabel* pnlSample_ = nullptr;
};

}  // namespace karvela::output
