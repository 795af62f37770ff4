/*
 * Provides a font-choice dialog and the size helpers it uses. fontBarPosition maps a point size
 * onto a slider over kFontBarSizes, fontSizeName gives a size's traditional name, and
 * fontSampleText picks a sample word from the school model. In FrmFont, the size edit and the
 * vertical slider follow each other through typed() and moved(); syncing_ keeps a typed size from
 * being replaced by a bar size. Every change repaints the sample through showSample(). chosen()
 * returns the given choice unchanged unless OK was pressed, and choose() runs the dialog modally
 * and returns that value.
 */
#include "output/ui/frm_font.h"

#include <algorithm>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "model/school_model.h"

namespace karvela::output {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// Returns the first bar position whose size is not above the given one. With the bar ordered from
// largest down, a size between two bar sizes lands on the smaller one. A size below every entry
// gets the last position.
int fontBarPosition(int size) {
    for (std::size_t i = 0; i < kFontBarSizes.size(); ++i)
        if (kFontBarSizes[i] <= size) return static_cast<int>(i);
    return static_cast<int>(kFontBarSizes.size()) - 1;
}

// Returns an empty string for any size without a name, which leaves the size label blank.
const char* fontSizeName(int size) {
    switch (size) {
        case 42: return "初号";
        case 36: return "小初";
        case 28: return "一号";
        case 24: return "小一";
        case 22: return "二号";
        case 18: return "小二";
        case 16: return "三号";
        case 15: return "小三";
        case 14: return "四号";
        case 12: return "小四";
        case 10: return "五号";
        case 9: return "小五";
        case 7: return "六号";
        default: return "";
    }
}

// Mode 1, 2 and 3 use entry 1 of KemuName, TeaName and BanName. Each branch needs both a count of
// at least 1 and a vector long enough to index 1. Any other mode, or an empty name, gives "字".
std::string fontSampleText(const model::SchoolModel& m, int mode) {
    std::string name;
    if (mode == 1 && m.KemuOldNum >= 1 && m.KemuName.size() > 1) name = m.KemuName[1];
    if (mode == 2 && m.TeaOldNum >= 1 && m.TeaName.size() > 1) name = m.TeaName[1];
    if (mode == 3 && m.MaxBanID >= 1 && m.BanName.size() > 1) name = m.BanName[1];
    return name.empty() ? "字" : name;
}

FrmFont::FrmFont(const FontChoice& given, const std::string& sample, QWidget* parent)
    : QDialog(parent), given_(given) {
    setObjectName("TfrmFont");
    setWindowTitle("字体");
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;

    lvFont_ = new QListWidget(this);
    lvFont_->setObjectName("lvFont");
    QStringList families = QFontDatabase::families();
    families.erase(std::remove_if(families.begin(), families.end(), [](const QString& f) { return f.startsWith('@'); }),
                   families.end());
    // The given font stays choosable even when this machine lacks it.
    if (!given.name.empty() && !families.contains(q(given.name))) families.prepend(q(given.name));
    lvFont_->addItems(families);
    lvFont_->setMinimumWidth(200);
    top->addWidget(lvFont_, 1);

    auto* sizes = new QGridLayout;
    edtSize_ = new QLineEdit(this);
    edtSize_->setObjectName("edtSize");
    // The edit accepts whole numbers from 1 to 409; it can still be empty, which the readers of
    // its text treat as no size.
    edtSize_->setValidator(new QIntValidator(1, 409, edtSize_));
    edtSize_->setMaximumWidth(60);
    sizes->addWidget(new QLabel("字号：", this), 0, 0);
    sizes->addWidget(edtSize_, 0, 1);
    tbSize_ = new QSlider(Qt::Vertical, this);
    tbSize_->setObjectName("tbSize");
    tbSize_->setRange(0, static_cast<int>(kFontBarSizes.size()) - 1);
    tbSize_->setInvertedAppearance(true);  // position 0, the largest size, at the top
    tbSize_->setPageStep(1);
    sizes->addWidget(tbSize_, 1, 0, 1, 1, Qt::AlignHCenter);
    lblSizeName_ = new QLabel(this);
    lblSizeName_->setObjectName("lblSizeName");
    sizes->addWidget(lblSizeName_, 1, 1, Qt::AlignVCenter);
    chkBold_ = new QCheckBox("加粗", this);
    chkBold_->setObjectName("chkBold");
    chkItalic_ = new QCheckBox("斜体", this);
    chkItalic_->setObjectName("chkItalic");
    sizes->addWidget(chkBold_, 2, 0, 1, 2);
    sizes->addWidget(chkItalic_, 3, 0, 1, 2);
    top->addLayout(sizes);
    root->addLayout(top, 1);

    pnlSample_ = new QLabel(q(sample), this);
    pnlSample_->setObjectName("pnlSample");
    pnlSample_->setAlignment(Qt::AlignCenter);
    pnlSample_->setFrameShape(QFrame::StyledPanel);
    pnlSample_->setFixedHeight(90);
    root->addWidget(pnlSample_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("确定", QDialogButtonBox::AcceptRole);
    ok->setObjectName("btnOk");
    buttons->addButton("取消", QDialogButtonBox::RejectRole)->setObjectName("btnCancel");
    // Only this path sets accepted_, so closing the window or pressing Cancel makes chosen()
    // return the given font.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        accepted_ = true;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);

    // The given values.
    const auto found = lvFont_->findItems(q(given.name), Qt::MatchExactly);
    if (!found.isEmpty()) lvFont_->setCurrentItem(found.first());
    // A given size of 0 or less shows as 10.
    edtSize_->setText(QString::number(given.size > 0 ? given.size : 10));
    tbSize_->setValue(fontBarPosition(given.size > 0 ? given.size : 10));
    // The label names the bar size at the slider's position, so a size that is not on the bar
    // shows the name of the bar size it was mapped to.
    lblSizeName_->setText(fontSizeName(kFontBarSizes[static_cast<std::size_t>(tbSize_->value())]));
    chkBold_->setChecked(given.bold);
    chkItalic_->setChecked(given.italic);

    connect(edtSize_, &QLineEdit::textEdited, this, &FrmFont::typed);
    connect(tbSize_, &QSlider::valueChanged, this, &FrmFont::moved);
    connect(lvFont_, &QListWidget::currentRowChanged, this, &FrmFont::showSample);
    connect(chkBold_, &QCheckBox::toggled, this, &FrmFont::showSample);
    connect(chkItalic_, &QCheckBox::toggled, this, &FrmFont::showSample);
    showSample();
}

FontChoice FrmFont::chosen() const {
    if (!accepted_) return given_;
    FontChoice f = given_;
    if (QListWidgetItem* item = lvFont_->currentItem()) f.name = item->text().toStdString();
    bool ok = false;
    const int size = edtSize_->text().toInt(&ok);
    // An empty or unparsable size keeps the given size rather than failing.
    if (ok && size > 0) f.size = size;
    f.bold = chkBold_->isChecked();
    f.italic = chkItalic_->isChecked();
    return f;
}

FontChoice FrmFont::choose(const FontChoice& given, const std::string& sample, QWidget* parent) {
    FrmFont dialog(given, sample, parent);
    dialog.exec();
    return dialog.chosen();
}

void FrmFont::typed() {
    bool ok = false;
    const int size = edtSize_->text().toInt(&ok);
    if (!ok || size <= 0) return;
    // Setting the slider emits valueChanged, and that runs moved(). Without this flag, moved()
    // would rewrite the edit with the bar size, so a typed size that is not on the bar would be
    // lost.
    syncing_ = true;  // the typed value itself is the size; the bar only follows
    tbSize_->setValue(fontBarPosition(size));
    lblSizeName_->setText(fontSizeName(kFontBarSizes[static_cast<std::size_t>(tbSize_->value())]));
    syncing_ = false;
    showSample();
}

void FrmFont::moved(int position) {
    if (syncing_) return;
    // The slider range is 0 to kFontBarSizes.size() - 1, so the position always indexes the table.
    const int size = kFontBarSizes[static_cast<std::size_t>(position)];
    edtSize_->setText(QString::number(size));
    lblSizeName_->setText(fontSizeName(size));
    showSample();
}

void FrmFont::showSample() {
    QFont font = pnlSample_->font();
    // Without a selected family, the panel keeps its own font family.
    if (QListWidgetItem* item = lvFont_->currentItem()) font.setFamily(item->text());
    bool ok = false;
    const int size = edtSize_->text().toInt(&ok);
    // The sample stays readable in its panel: very large sizes are shown at 48.
    if (ok && size > 0) font.setPointSize(std::min(size, 48));
    font.setBold(chkBold_->isChecked());
    font.setItalic(chkItalic_->isChecked());
    pnlSample_->setFont(font);
}

}  // namespace karvela::output
