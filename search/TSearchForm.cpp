#include "search/TSearchForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <limits>
#include <memory>

#include "report/TSQLiteDatabase.h"
#include "search/NamePatternLimit.h"
#include "search/SearchQueryBuilder.h"
#include "search/TDateField.h"

namespace {

// The pickers reach back to the first day the report's dates can hold.
const QDate FirstPickerDate(1601, 1, 1);

bool isEnterKey(int aKey) { return aKey == Qt::Key_Return || aKey == Qt::Key_Enter; }

// The first character a key press types, or none for keys that type nothing.
std::optional<QChar> typedChar(const QKeyEvent* aKey) {
  if (aKey->text().isEmpty()) return std::nullopt;
  // Ctrl with a letter is a command (Ctrl+V pastes), whatever text the
  // platform attaches to it; Ctrl with Alt is AltGr on some keyboards.
  const Qt::KeyboardModifiers modifiers = aKey->modifiers();
  if ((modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::AltModifier)) ||
      modifiers.testFlag(Qt::MetaModifier))
    return std::nullopt;
  return aKey->text().at(0);
}

// A character that lands in a text box as text (not Enter, Tab, Escape,
// Delete or a Ctrl combination).
bool isPrintable(QChar aChar) { return aChar.unicode() >= 0x20 && aChar.unicode() != 0x7f; }

bool isAsciiDigit(QChar aChar) { return aChar >= QLatin1Char('0') && aChar <= QLatin1Char('9'); }

// Whether the change from aBefore to aAfter put in a character that ticks
// the name group: anything but "." (typed or pasted alike).
bool insertsNameCharacter(const QString& aBefore, const QString& aAfter) {
  qsizetype prefix = 0;
  while (prefix < aBefore.size() && prefix < aAfter.size() && aBefore[prefix] == aAfter[prefix]) ++prefix;
  qsizetype suffix = 0;
  while (suffix < aBefore.size() - prefix && suffix < aAfter.size() - prefix &&
         aBefore[aBefore.size() - 1 - suffix] == aAfter[aAfter.size() - 1 - suffix])
    ++suffix;
  const QStringView inserted = QStringView(aAfter).sliced(prefix, aAfter.size() - prefix - suffix);
  return std::any_of(inserted.begin(), inserted.end(), [](QChar aChar) { return aChar != QLatin1Char('.'); });
}

// Keeps the digits of a number field whose text the user changed in one go
// (a paste, a drop): the rest is dropped as typing it would have been.
void keepDigits(QLineEdit* aEdit, const QString& aText) {
  QString digits;
  int cursor = aEdit->cursorPosition();
  for (qsizetype i = 0; i < aText.size(); ++i) {
    if (isAsciiDigit(aText[i]))
      digits += aText[i];
    else if (i < aEdit->cursorPosition())
      --cursor;
  }
  if (digits.size() == aText.size()) return;
  aEdit->setText(digits);
  aEdit->setCursorPosition(std::max(0, cursor));
}

QListWidgetItem* selectedEntry(QListWidget* aList) {
  QListWidgetItem* item = aList->currentItem();
  return item && item->isSelected() ? item : nullptr;
}

TSizeUnit unitOf(const QComboBox* aBox) {
  switch (aBox->currentIndex()) {
    case 0:
      return TSizeUnit::Byte;
    case 2:
      return TSizeUnit::MB;
    case 3:
      return TSizeUnit::GB;
    default:
      return TSizeUnit::KB;
  }
}

// The user's short date format, with the full year so that editing a year
// never lands in the wrong century.
QString pickerDateFormat() {
  QString format = QLocale().dateFormat(QLocale::ShortFormat);
  if (!format.contains(QLatin1String("yyyy"))) format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return format;
}

const QStringList& unitItems() {
  static const QStringList items{QStringLiteral("Byte"), QStringLiteral("KB"), QStringLiteral("MB"),
                                 QStringLiteral("GB")};
  return items;
}

}  // namespace

TSearchForm::TSearchForm(QWidget* aOwner) : QDialog(aOwner) {
  setObjectName(QStringLiteral("TSearchForm"));
  setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
  fMessageBox = [this](QMessageBox::Icon aIcon, const QString& aText) {
    QString shown = aText;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(aIcon, QApplication::applicationDisplayName(), shown, QMessageBox::Ok, this);
    box.exec();
  };
  BuildLayout();
  FormCreate();

  connect(btn_AddName, &QPushButton::clicked, this, &TSearchForm::btn_AddNameClick);
  connect(btn_DelName, &QPushButton::clicked, this, &TSearchForm::btn_DelNameClick);
  connect(edit_AddName, &QLineEdit::textChanged, this, &TSearchForm::edit_AddNameChange);
  connect(edit_DelName, &QLineEdit::textChanged, this, &TSearchForm::edit_AddNameChange);
  // Pasting a name ticks the group as typing it does. The edit reports the
  // user's change before the change itself, so the text before is at hand.
  for (QLineEdit* edit : {edit_AddName, edit_DelName}) {
    auto before = std::make_shared<QString>(edit->text());
    connect(edit, &QLineEdit::textEdited, this, [this, before](const QString& aText) {
      if (insertsNameCharacter(*before, aText)) chb_UseName->setChecked(true);
    });
    connect(edit, &QLineEdit::textChanged, this, [before](const QString& aText) { *before = aText; });
  }
  for (QLineEdit* edit : {edit_MinSize, edit_MaxSize, edit_SearchLimit})
    connect(edit, &QLineEdit::textEdited, this, [edit](const QString& aText) { keepDigits(edit, aText); });
  connect(btn_AddTime, &QPushButton::clicked, this, &TSearchForm::btn_AddTimeClick);
  // Only a change of the start day ticks the date group.
  connect(dtp_Start, &TDateField::dateChanged, this, &TSearchForm::dtp_StartChange);
  connect(edit_MinSize, &QLineEdit::textChanged, this, &TSearchForm::edit_MinSizeChange);
  connect(edit_MaxSize, &QLineEdit::textChanged, this, &TSearchForm::edit_MinSizeChange);
  connect(btn_deletePopUpBtn, &QAction::triggered, this, &TSearchForm::btn_deletePopUpBtnClick);
  connect(bb_OkBitBtn, &QPushButton::clicked, this, [this] {
    if (bb_OkBitBtnClick()) accept();
  });
  connect(bb_CancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);

  for (QObject* watched :
       {static_cast<QObject*>(edit_AddName), static_cast<QObject*>(edit_DelName), static_cast<QObject*>(edit_MinSize),
        static_cast<QObject*>(edit_MaxSize), static_cast<QObject*>(edit_SearchLimit)})
    watched->installEventFilter(this);
  for (QListWidget* list : {lb_AddName, lb_DelName, lb_Dates}) {
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
  }
}

TSearchForm::~TSearchForm() = default;

void TSearchForm::BuildLayout() {
  auto* page = new QVBoxLayout(this);
  BuildNameBox(page);
  BuildDateBox(page);
  BuildSizeBox(page);
  BuildExtraBox(page);
  BuildButtonRow(page);
  BuildListMenu();
  setMinimumWidth(520);
}

// Names: two columns, include on the left, exclude on the right.
void TSearchForm::BuildNameBox(QVBoxLayout* aPage) {
  gb_Name = new QGroupBox(this);
  gb_Name->setObjectName(QStringLiteral("gb_Name"));
  auto* nameBox = new QVBoxLayout(gb_Name);
  chb_UseName = new QCheckBox(QStringLiteral("Искать в именах"), gb_Name);
  chb_UseName->setObjectName(QStringLiteral("chb_UseName"));
  nameBox->addWidget(chb_UseName);
  auto* names = new QGridLayout();
  lbl_SearshInclude = new QLabel(QStringLiteral("Включить в поиск:"), gb_Name);
  lbl_SearshInclude->setObjectName(QStringLiteral("lbl_SearshInclude"));
  edit_AddName = new QLineEdit(gb_Name);
  edit_AddName->setObjectName(QStringLiteral("edit_AddName"));
  // Patterns are used as typed: no length limit of the edit's own.
  edit_AddName->setMaxLength(std::numeric_limits<int>::max());
  btn_AddName = new QPushButton(QStringLiteral("+"), gb_Name);
  btn_AddName->setObjectName(QStringLiteral("btn_AddName"));
  btn_AddName->setMaximumWidth(40);
  lb_AddName = new QListWidget(gb_Name);
  lb_AddName->setObjectName(QStringLiteral("lb_AddName"));
  lbl_SearshExclude = new QLabel(QStringLiteral("Исключить из поиска:"), gb_Name);
  lbl_SearshExclude->setObjectName(QStringLiteral("lbl_SearshExclude"));
  edit_DelName = new QLineEdit(gb_Name);
  edit_DelName->setObjectName(QStringLiteral("edit_DelName"));
  edit_DelName->setMaxLength(std::numeric_limits<int>::max());
  btn_DelName = new QPushButton(QStringLiteral("+"), gb_Name);
  btn_DelName->setObjectName(QStringLiteral("btn_DelName"));
  btn_DelName->setMaximumWidth(40);
  lb_DelName = new QListWidget(gb_Name);
  lb_DelName->setObjectName(QStringLiteral("lb_DelName"));
  names->addWidget(lbl_SearshInclude, 0, 0, 1, 2);
  names->addWidget(edit_AddName, 1, 0);
  names->addWidget(btn_AddName, 1, 1);
  names->addWidget(lb_AddName, 2, 0, 1, 2);
  names->addWidget(lbl_SearshExclude, 0, 2, 1, 2);
  names->addWidget(edit_DelName, 1, 2);
  names->addWidget(btn_DelName, 1, 3);
  names->addWidget(lb_DelName, 2, 2, 1, 2);
  nameBox->addLayout(names);
  aPage->addWidget(gb_Name);
}

// Dates: the range editor on the left, the added ranges on the right.
void TSearchForm::BuildDateBox(QVBoxLayout* aPage) {
  gb_Date = new QGroupBox(this);
  gb_Date->setObjectName(QStringLiteral("gb_Date"));
  auto* dateBox = new QVBoxLayout(gb_Date);
  chb_UseDate = new QCheckBox(QStringLiteral("Искать по дате"), gb_Date);
  chb_UseDate->setObjectName(QStringLiteral("chb_UseDate"));
  dateBox->addWidget(chb_UseDate);
  auto* dateRow = new QHBoxLayout();
  auto* editor = new QGridLayout();
  cb_TypeDate = new QComboBox(gb_Date);
  cb_TypeDate->setObjectName(QStringLiteral("cb_TypeDate"));
  lbl_FromDateText = new QLabel(QStringLiteral("С:"), gb_Date);
  lbl_FromDateText->setObjectName(QStringLiteral("lbl_FromDateText"));
  dtp_Start = new TDateField(gb_Date);
  dtp_Start->setObjectName(QStringLiteral("dtp_Start"));
  dtp_Start->setDisplayFormat(pickerDateFormat());
  dtp_Start->setMinimumDate(FirstPickerDate);
  lbl_ToDateText = new QLabel(QStringLiteral("По:"), gb_Date);
  lbl_ToDateText->setObjectName(QStringLiteral("lbl_ToDateText"));
  dtp_Finish = new TDateField(gb_Date);
  dtp_Finish->setObjectName(QStringLiteral("dtp_Finish"));
  dtp_Finish->setDisplayFormat(pickerDateFormat());
  dtp_Finish->setMinimumDate(FirstPickerDate);
  btn_AddTime = new QPushButton(QStringLiteral("+"), gb_Date);
  btn_AddTime->setObjectName(QStringLiteral("btn_AddTime"));
  lb_Dates = new QListWidget(gb_Date);
  lb_Dates->setObjectName(QStringLiteral("lb_Dates"));
  editor->addWidget(cb_TypeDate, 0, 0, 1, 2);
  editor->addWidget(lbl_FromDateText, 1, 0);
  editor->addWidget(dtp_Start, 1, 1);
  editor->addWidget(lbl_ToDateText, 2, 0);
  editor->addWidget(dtp_Finish, 2, 1);
  editor->addWidget(btn_AddTime, 3, 1);
  dateRow->addLayout(editor, 1);
  dateRow->addWidget(lb_Dates, 1);
  dateBox->addLayout(dateRow);
  aPage->addWidget(gb_Date);
}

// Size: lower and upper bound, each with its unit.
void TSearchForm::BuildSizeBox(QVBoxLayout* aPage) {
  gb_Size = new QGroupBox(this);
  gb_Size->setObjectName(QStringLiteral("gb_Size"));
  auto* sizeBox = new QVBoxLayout(gb_Size);
  chb_UseSize = new QCheckBox(QStringLiteral("Искать по размеру"), gb_Size);
  chb_UseSize->setObjectName(QStringLiteral("chb_UseSize"));
  sizeBox->addWidget(chb_UseSize);
  auto* sizes = new QGridLayout();
  lbl_MoreThan = new QLabel(QStringLiteral("Не менее:"), gb_Size);
  lbl_MoreThan->setObjectName(QStringLiteral("lbl_MoreThan"));
  edit_MinSize = new QLineEdit(gb_Size);
  edit_MinSize->setObjectName(QStringLiteral("edit_MinSize"));
  cb_CapMinComboBox = new QComboBox(gb_Size);
  cb_CapMinComboBox->setObjectName(QStringLiteral("cb_CapMinComboBox"));
  lbl_LessThan = new QLabel(QStringLiteral("Не более:"), gb_Size);
  lbl_LessThan->setObjectName(QStringLiteral("lbl_LessThan"));
  edit_MaxSize = new QLineEdit(gb_Size);
  edit_MaxSize->setObjectName(QStringLiteral("edit_MaxSize"));
  cb_CapMaxComboBox = new QComboBox(gb_Size);
  cb_CapMaxComboBox->setObjectName(QStringLiteral("cb_CapMaxComboBox"));
  sizes->addWidget(lbl_MoreThan, 0, 0);
  sizes->addWidget(edit_MinSize, 0, 1);
  sizes->addWidget(cb_CapMinComboBox, 0, 2);
  sizes->addWidget(lbl_LessThan, 1, 0);
  sizes->addWidget(edit_MaxSize, 1, 1);
  sizes->addWidget(cb_CapMaxComboBox, 1, 2);
  sizeBox->addLayout(sizes);
  aPage->addWidget(gb_Size);
}

// Extra settings: deleted state and folder scope.
void TSearchForm::BuildExtraBox(QVBoxLayout* aPage) {
  gb_Extra = new QGroupBox(QStringLiteral("Дополнительные параметры"), this);
  gb_Extra->setObjectName(QStringLiteral("gb_Extra"));
  auto* extra = new QGridLayout(gb_Extra);
  lbl_SearchDeleted = new QLabel(QStringLiteral("Искать удаленные:"), gb_Extra);
  lbl_SearchDeleted->setObjectName(QStringLiteral("lbl_SearchDeleted"));
  cb_Deleted = new QComboBox(gb_Extra);
  cb_Deleted->setObjectName(QStringLiteral("cb_Deleted"));
  cb_Deleted->addItems(
      {QStringLiteral("Искать все"), QStringLiteral("Искать удаленные"), QStringLiteral("Искать не удаленные")});
  lbl_InFolder = new QLabel(QStringLiteral("Каталог:"), gb_Extra);
  lbl_InFolder->setObjectName(QStringLiteral("lbl_InFolder"));
  cb_Folder = new QComboBox(gb_Extra);
  cb_Folder->setObjectName(QStringLiteral("cb_Folder"));
  cb_Folder->addItems({QStringLiteral("Во всех каталогах"), QStringLiteral("В выделенном каталоге"),
                       QStringLiteral("В выделенном и во всех подкаталогах")});
  lbl_CurrentFolder = new QLabel(QStringLiteral("Выделенный каталог:"), gb_Extra);
  lbl_CurrentFolder->setObjectName(QStringLiteral("lbl_CurrentFolder"));
  lbl_FolderName = new QLabel(gb_Extra);
  lbl_FolderName->setObjectName(QStringLiteral("lbl_FolderName"));
  extra->addWidget(lbl_SearchDeleted, 0, 0);
  extra->addWidget(cb_Deleted, 0, 1);
  extra->addWidget(lbl_InFolder, 1, 0);
  extra->addWidget(cb_Folder, 1, 1);
  extra->addWidget(lbl_CurrentFolder, 2, 0);
  extra->addWidget(lbl_FolderName, 2, 1);
  extra->setColumnStretch(1, 1);
  aPage->addWidget(gb_Extra);
}

// Bottom row: the page size on the left, the buttons on the right.
void TSearchForm::BuildButtonRow(QVBoxLayout* aPage) {
  auto* bottom = new QHBoxLayout();
  edit_SearchLimit = new QLineEdit(this);
  edit_SearchLimit->setObjectName(QStringLiteral("edit_SearchLimit"));
  edit_SearchLimit->setMaximumWidth(70);
  lbl_SearchLimit = new QLabel(QStringLiteral("- количество данных на странице"), this);
  lbl_SearchLimit->setObjectName(QStringLiteral("lbl_SearchLimit"));
  bb_CancelBitBtn = new QPushButton(QStringLiteral("Cancel"), this);
  bb_CancelBitBtn->setObjectName(QStringLiteral("bb_CancelBitBtn"));
  bb_CancelBitBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  bb_OkBitBtn = new QPushButton(QStringLiteral("OK"), this);
  bb_OkBitBtn->setObjectName(QStringLiteral("bb_OkBitBtn"));
  bb_OkBitBtn->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  bb_OkBitBtn->setDefault(true);
  bottom->addWidget(edit_SearchLimit);
  bottom->addWidget(lbl_SearchLimit);
  bottom->addStretch(1);
  bottom->addWidget(bb_OkBitBtn);
  bottom->addWidget(bb_CancelBitBtn);
  aPage->addLayout(bottom);
}

// The context menu of the three lists, in the window's language.
void TSearchForm::BuildListMenu() {
  pm_PopupMenu1 = new QMenu(this);
  pm_PopupMenu1->setObjectName(QStringLiteral("pm_PopupMenu1"));
  btn_deletePopUpBtn = pm_PopupMenu1->addAction(QStringLiteral("Remove from list"));
  btn_deletePopUpBtn->setObjectName(QStringLiteral("btn_deletePopUpBtn"));
}

void TSearchForm::FormCreate() {
  cb_CapMinComboBox->addItems(unitItems());
  cb_CapMaxComboBox->addItems(unitItems());
  cb_CapMinComboBox->setCurrentIndex(int(TSizeUnit::KB));
  cb_CapMaxComboBox->setCurrentIndex(int(TSizeUnit::KB));
  cb_TypeDate->addItem(QStringLiteral("Created"), int(TDateType::dtCreate));
  cb_TypeDate->addItem(QStringLiteral("Changed"), int(TDateType::dtUpdate));
  cb_TypeDate->addItem(QStringLiteral("Opened"), int(TDateType::dtAccess));
  cb_TypeDate->setCurrentIndex(1);
  const QDate today = QDate::currentDate();
  dtp_Start->setDate(today.addDays(-30));
  dtp_Finish->setDate(today);
  edit_SearchLimit->setText(QString::number(DefaultSearchLimit));
  chb_UseName->setChecked(false);
  chb_UseDate->setChecked(false);
  chb_UseSize->setChecked(false);
}

void TSearchForm::showEvent(QShowEvent* aEvent) {
  // Restoring a minimised window is no new showing.
  if (!aEvent->spontaneous()) FormShow();
  QDialog::showEvent(aEvent);
}

void TSearchForm::FormShow() { InitCaptions(); }

void TSearchForm::InitCaptions() {
  chb_UseName->setText(QStringLiteral("Search by name"));
  lbl_SearshInclude->setText(QStringLiteral("Include in search:"));
  lbl_SearshExclude->setText(QStringLiteral("Exclude from search:"));
  btn_AddName->setText(QStringLiteral("+"));
  btn_DelName->setText(QStringLiteral("+"));
  chb_UseDate->setText(QStringLiteral("Search by date"));
  lbl_FromDateText->setText(QStringLiteral("From:"));
  lbl_ToDateText->setText(QStringLiteral("To:"));
  btn_AddTime->setText(QStringLiteral("+"));
  chb_UseSize->setText(QStringLiteral("Search by size"));
  lbl_MoreThan->setText(QStringLiteral("More than:"));
  lbl_LessThan->setText(QStringLiteral("Less than:"));
  gb_Extra->setTitle(QStringLiteral("Extra settings"));
  lbl_SearchDeleted->setText(QStringLiteral("Search in deleted:"));
  cb_Deleted->clear();
  cb_Deleted->addItems(
      {QStringLiteral("All files"), QStringLiteral("Deleted files"), QStringLiteral("Not deleted files")});
  cb_Deleted->setCurrentIndex(0);
  lbl_InFolder->setText(QStringLiteral("Folder:"));
  cb_Folder->clear();
  cb_Folder->addItems({QStringLiteral("In all folders"), QStringLiteral("In selected folder"),
                       QStringLiteral("In selected folder and all subfolders")});
  cb_Folder->setCurrentIndex(0);
  lbl_CurrentFolder->setText(QStringLiteral("Selected folder:"));
  lbl_SearchLimit->setText(QStringLiteral("- search results on page"));
  bb_OkBitBtn->setText(QStringLiteral("OK"));
  setWindowTitle(QStringLiteral("Search"));
}

bool TSearchForm::Execute(qint64 aFolderId, const std::optional<QString>& aFolderName, TSQLiteConnection* aDB) {
  id_parent = aFolderId;
  if (aFolderName) lbl_FolderName->setText(*aFolderName);
  DB = aDB;
  return exec() == QDialog::Accepted;
}

int TSearchForm::SearchLimit() const {
  bool ok = false;
  const int limit = edit_SearchLimit->text().toInt(&ok, 10);
  return ok ? limit : DefaultSearchLimit;
}

// ---- names --------------------------------------------------------------------

void TSearchForm::AddNamesFrom(QLineEdit* aEdit, QListWidget* aList) {
  if (aEdit->text().isEmpty()) return;
  chb_UseName->setChecked(true);
  aList->addItems(SearchQueryBuilder::SplitNamePatterns(aEdit->text()));
  aEdit->clear();
}

void TSearchForm::btn_AddNameClick() { AddNamesFrom(edit_AddName, lb_AddName); }

void TSearchForm::btn_DelNameClick() { AddNamesFrom(edit_DelName, lb_DelName); }

void TSearchForm::edit_AddNameChange() { ApplyNameTickRule(); }

void TSearchForm::ApplyNameTickRule() {
  if (lb_AddName->count() == 0 && lb_DelName->count() == 0 && edit_AddName->text().isEmpty() &&
      edit_DelName->text().isEmpty())
    chb_UseName->setChecked(false);
}

void TSearchForm::RemoveSelectedName(QListWidget* aList) {
  QListWidgetItem* item = selectedEntry(aList);
  if (!item) return;
  delete item;
  ApplyNameTickRule();
}

bool TSearchForm::edit_AddNameKeyPress(QKeyEvent* aKey) {
  // Enter types no name: it must not tick the group, or confirming with the
  // name edits empty would give an empty name group.
  const std::optional<QChar> c = typedChar(aKey);
  if (c && isPrintable(*c) && *c != QLatin1Char('.')) chb_UseName->setChecked(true);
  return false;
}

bool TSearchForm::edit_AddNameKeyUp(QLineEdit* aEdit, QKeyEvent* aKey) {
  if (!isEnterKey(aKey->key()) || aKey->isAutoRepeat() || fEnterPressedIn != aEdit) return false;
  fEnterPressedIn = nullptr;
  if (edit_AddName->text().isEmpty() && edit_DelName->text().isEmpty()) {
    if (bb_OkBitBtnClick()) accept();
    return true;
  }
  btn_AddNameClick();
  btn_DelNameClick();
  aEdit->setFocus();
  return true;
}

// ---- dates --------------------------------------------------------------------

void TSearchForm::btn_AddTimeClick() {
  const int current = cb_TypeDate->currentIndex();
  if (current < 0) return;
  chb_UseDate->setChecked(true);
  const QLocale locale;
  const QString text = cb_TypeDate->currentText() + QStringLiteral(": ") +
                       locale.toString(dtp_Start->date(), pickerDateFormat()) + QStringLiteral(" - ") +
                       locale.toString(dtp_Finish->date(), pickerDateFormat());
  const TStartEndDate range(dtp_Start->date(), dtp_Finish->date(), TDateType(cb_TypeDate->itemData(current).toInt()));
  auto* entry = new QListWidgetItem(text, lb_Dates);
  entry->setData(Qt::UserRole, QVariant::fromValue(range));
  // Each column is listed at most once: it leaves the drop-down until its range goes.
  cb_TypeDate->removeItem(current);
  if (cb_TypeDate->count() > 0)
    cb_TypeDate->setCurrentIndex(0);
  else
    btn_AddTime->setEnabled(false);
}

void TSearchForm::RemoveSelectedDateRange() {
  QListWidgetItem* entry = selectedEntry(lb_Dates);
  if (!entry) return;
  const QString caption = entry->text().section(QLatin1Char(':'), 0, 0);
  const auto range = entry->data(Qt::UserRole).value<TStartEndDate>();
  cb_TypeDate->addItem(caption, int(range.dateType));
  cb_TypeDate->setCurrentIndex(cb_TypeDate->count() - 1);
  delete entry;
  btn_AddTime->setEnabled(true);
  if (lb_Dates->count() == 0) chb_UseDate->setChecked(false);
}

// ---- the three lists ---------------------------------------------------------------

void TSearchForm::DeleteFromList(TListTarget aTarget) {
  switch (aTarget) {
    case TListTarget::AddName:
      RemoveSelectedName(lb_AddName);
      break;
    case TListTarget::DelName:
      RemoveSelectedName(lb_DelName);
      break;
    case TListTarget::Dates:
      RemoveSelectedDateRange();
      break;
  }
}

void TSearchForm::btn_deletePopUpBtnClick() { DeleteFromList(fPopupTarget); }

bool TSearchForm::lb_AddNameKeyDown(QListWidget* aList, QKeyEvent* aKey) {
  if (aKey->key() != Qt::Key_Delete) return false;
  RemoveSelectedName(aList);
  return true;
}

bool TSearchForm::lb_DatesKeyDown(QKeyEvent* aKey) {
  if (aKey->key() != Qt::Key_Delete) return false;
  RemoveSelectedDateRange();
  return true;
}

void TSearchForm::lb_AddNameMouseDown(QListWidget* aList, QMouseEvent* aMouse) {
  if (aMouse->button() != Qt::RightButton) return;
  if (QListWidgetItem* item = aList->itemAt(aMouse->position().toPoint())) {
    aList->setCurrentItem(item);
    item->setSelected(true);
  }
  fPopupTarget = aList == lb_AddName ? TListTarget::AddName : TListTarget::DelName;
}

void TSearchForm::lb_DatesMouseDown(QMouseEvent* aMouse) {
  if (aMouse->button() != Qt::RightButton) return;
  if (QListWidgetItem* item = lb_Dates->itemAt(aMouse->position().toPoint())) {
    lb_Dates->setCurrentItem(item);
    item->setSelected(true);
  }
  fPopupTarget = TListTarget::Dates;
}

void TSearchForm::dtp_StartChange() { chb_UseDate->setChecked(true); }

// ---- size and page size -------------------------------------------------------------

void TSearchForm::edit_MinSizeChange() {
  chb_UseSize->setChecked(!(edit_MinSize->text().isEmpty() && edit_MaxSize->text().isEmpty()));
}

bool TSearchForm::edit_MinSizeKeyPress(QKeyEvent* aKey) {
  const std::optional<QChar> c = typedChar(aKey);
  // Keys that type nothing (Backspace, arrows, Enter, shortcuts) go on as usual.
  return c && isPrintable(*c) && !isAsciiDigit(*c);
}

bool TSearchForm::edit_SearchLimitKeyPress(QKeyEvent* aKey) { return edit_MinSizeKeyPress(aKey); }

bool TSearchForm::NormalizeSearchLimit() {
  bool ok = false;
  edit_SearchLimit->text().toInt(&ok, 10);
  if (!ok) edit_SearchLimit->setText(QString::number(DefaultSearchLimit));
  return ok;
}

void TSearchForm::edit_SearchLimitExit() {
  if (!NormalizeSearchLimit()) return;
  if (edit_SearchLimit->text().toInt() > SearchLimitWarnAbove) ShowMessage(QMessageBox::Warning, PageSizeWarning);
}

void TSearchForm::ShowMessage(QMessageBox::Icon aIcon, const QString& aText) {
  if (fMessageBox) fMessageBox(aIcon, aText);
}

// ---- confirmation -------------------------------------------------------------------

TSearchCriteria TSearchForm::ReadCriteria() const {
  TSearchCriteria criteria;
  criteria.useName = chb_UseName->isChecked();
  for (int i = 0; i < lb_AddName->count(); ++i) criteria.includeNames.append(lb_AddName->item(i)->text());
  for (int i = 0; i < lb_DelName->count(); ++i) criteria.excludeNames.append(lb_DelName->item(i)->text());

  criteria.useDate = chb_UseDate->isChecked();
  for (int i = 0; i < lb_Dates->count(); ++i)
    criteria.dateRanges.push_back(lb_Dates->item(i)->data(Qt::UserRole).value<TStartEndDate>());
  criteria.pickerStart = dtp_Start->date();
  criteria.pickerFinish = dtp_Finish->date();
  if (cb_TypeDate->currentIndex() >= 0) criteria.pickerDateType = TDateType(cb_TypeDate->currentData().toInt());

  criteria.useSize = chb_UseSize->isChecked();
  criteria.minSizeText = edit_MinSize->text();
  criteria.minSizeUnit = unitOf(cb_CapMinComboBox);
  criteria.maxSizeText = edit_MaxSize->text();
  criteria.maxSizeUnit = unitOf(cb_CapMaxComboBox);

  switch (cb_Deleted->currentIndex()) {
    case 1:
      criteria.deleted = TDeletedFilter::DeletedFiles;
      break;
    case 2:
      criteria.deleted = TDeletedFilter::NotDeletedFiles;
      break;
    default:
      criteria.deleted = TDeletedFilter::AllFiles;
  }
  switch (cb_Folder->currentIndex()) {
    case 1:
      criteria.folder = TFolderScope::SelectedFolder;
      break;
    case 2:
      criteria.folder = TFolderScope::SelectedFolderAndSubfolders;
      break;
    default:
      criteria.folder = TFolderScope::AllFolders;
  }
  criteria.folderId = id_parent;
  return criteria;
}

bool TSearchForm::bb_OkBitBtnClick() {
  try {
    std::vector<qint64> subfolders;
    if (cb_Folder->currentIndex() == int(TFolderScope::SelectedFolderAndSubfolders)) {
      if (!DB || !DB->IsOpen()) throw ESQLiteError("The database is not open", SQLITE_MISUSE);
      SearchQueryBuilder::CollectSubfolderIds(*DB, subfolders, id_parent);
    }
    if (chb_UseName->isChecked()) {
      btn_AddNameClick();
      btn_DelNameClick();
      if (TooManyNamePatterns(lb_AddName->count()) || TooManyNamePatterns(lb_DelName->count())) {
        ShowMessage(QMessageBox::Critical, TooManyNamePatternsText());
        return false;
      }
    }
    // Enter in the page-size field confirms without leaving it: check it now,
    // so that the caller always reads a number.
    if (edit_SearchLimit->hasFocus())
      edit_SearchLimitExit();
    else
      NormalizeSearchLimit();
    TSearchStatement built = SearchQueryBuilder::BuildSearchQuery(ReadCriteria(), subfolders);
    if (NamePatternTooLong(built.parameters)) {
      ShowMessage(QMessageBox::Critical, NamePatternTooLongText());
      return false;
    }
    query = std::move(built.query);
    parameters = std::move(built.parameters);
    return true;
  } catch (const std::exception& e) {
    ShowMessage(QMessageBox::Critical, QString::fromUtf8(e.what()));
    return false;
  }
}

// ---- events -------------------------------------------------------------------------

bool TSearchForm::eventFilter(QObject* aWatched, QEvent* aEvent) {
  const QEvent::Type type = aEvent->type();

  if (aWatched == edit_AddName || aWatched == edit_DelName) {
    auto* edit = static_cast<QLineEdit*>(aWatched);
    if (type == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(aEvent);
      if (isEnterKey(key->key())) {
        // Handled when the key comes up; the dialog's default button must not take it.
        if (!key->isAutoRepeat()) fEnterPressedIn = edit;
        return true;
      }
      return edit_AddNameKeyPress(key);
    }
    if (type == QEvent::KeyRelease) return edit_AddNameKeyUp(edit, static_cast<QKeyEvent*>(aEvent));
    return QDialog::eventFilter(aWatched, aEvent);
  }

  if (aWatched == edit_MinSize || aWatched == edit_MaxSize) {
    if (type == QEvent::KeyPress) return edit_MinSizeKeyPress(static_cast<QKeyEvent*>(aEvent));
    return QDialog::eventFilter(aWatched, aEvent);
  }

  if (aWatched == edit_SearchLimit) {
    if (type == QEvent::KeyPress) return edit_SearchLimitKeyPress(static_cast<QKeyEvent*>(aEvent));
    if (type == QEvent::FocusOut) {
      // Only a move to another control of this window is leaving the field;
      // another window (our own warning box included) taking the focus is not.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(aEvent)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) edit_SearchLimitExit();
    }
    return QDialog::eventFilter(aWatched, aEvent);
  }

  QListWidget* list = nullptr;
  for (QListWidget* candidate : {lb_AddName, lb_DelName, lb_Dates})
    if (aWatched == candidate || aWatched == candidate->viewport()) list = candidate;
  if (!list) return QDialog::eventFilter(aWatched, aEvent);

  // Keys reach the list, mouse presses its viewport.
  if (type == QEvent::KeyPress && aWatched == list) {
    auto* key = static_cast<QKeyEvent*>(aEvent);
    return list == lb_Dates ? lb_DatesKeyDown(key) : lb_AddNameKeyDown(list, key);
  }
  if (type == QEvent::MouseButtonPress && aWatched == list->viewport()) {
    auto* mouse = static_cast<QMouseEvent*>(aEvent);
    if (list == lb_Dates)
      lb_DatesMouseDown(mouse);
    else
      lb_AddNameMouseDown(list, mouse);
    return QDialog::eventFilter(aWatched, aEvent);
  }
  if (type == QEvent::ContextMenu) {
    // The list that asks for the menu is its target, however it was asked for
    // (a right click or the menu key), so the menu never acts on another list.
    fPopupTarget = list == lb_AddName   ? TListTarget::AddName
                   : list == lb_DelName ? TListTarget::DelName
                                        : TListTarget::Dates;
    pm_PopupMenu1->popup(static_cast<QContextMenuEvent*>(aEvent)->globalPos());
    return true;
  }
  return QDialog::eventFilter(aWatched, aEvent);
}
