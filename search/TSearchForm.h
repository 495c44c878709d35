#pragma once

#include <QByteArray>
#include <QDialog>
#include <QMessageBox>
#include <QStringList>
#include <functional>
#include <optional>

#include "search/TSearchCriteria.h"

class QAction;
class QCheckBox;
class QComboBox;
class TDateField;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMouseEvent;
class QPushButton;
class QVBoxLayout;
class TSQLiteConnection;

// The extended search window: made once, hidden, at start-up and shown
// modally by the main window's extended search. It collects the criteria and,
// on OK, builds `query` and `parameters`; it never runs the statement.
//
// The caller's side, each time: set id_parent and DB (and lbl_FolderName's
// text when a folder is focused), show modally (or call Execute), and on OK
// prepare `query`, bind `parameters` value k at position k+1 and read the page
// size from SearchLimit(). On Cancel `query` and `parameters` keep the values
// of the last confirmation. UI thread only.
class TSearchForm : public QDialog {
  Q_OBJECT
public:
  // Shows a message box with one OK button; tests put in a recorder.
  using TMessageBox = std::function<void(QMessageBox::Icon aIcon, const QString& aText)>;

  // Which list the context menu acts on (the list that asked for it last).
  enum class TListTarget { AddName = 0, DelName = 1, Dates = 2 };

  static inline const QString PageSizeWarning = QStringLiteral(
      "Attention! You shouldn`t use more than 3000 results\rto show on page. It might make the application\rrun "
      "more slowly.");
  static constexpr int DefaultSearchLimit = 1000;
  static constexpr int SearchLimitWarnAbove = 3000;

  explicit TSearchForm(QWidget* aOwner = nullptr);
  ~TSearchForm() override;

  // Sets id_parent (aFolderId, -1 for none), the folder label (left as it is
  // when aFolderName is none) and DB, shows the window modally and tells
  // whether the user confirmed.
  bool Execute(qint64 aFolderId, const std::optional<QString>& aFolderName, TSQLiteConnection* aDB);

  // The page size of the last confirmation: edit_SearchLimit read as a decimal
  // integer (confirmation turns a text that is no number into "1000").
  int SearchLimit() const;

  // Replaces the message box (the default is a QMessageBox over this window).
  void SetMessageBox(TMessageBox aMessageBox) { fMessageBox = std::move(aMessageBox); }

  // The criteria the controls hold now (text still in the name edits is not included).
  TSearchCriteria ReadCriteria() const;

  // ---- state read and set by the caller -------------------------------------
  QByteArray query;                 // the statement of the last confirmation; ASCII only
  QStringList parameters;           // its values: value k belongs to placeholder :k
  qint64 id_parent = -1;            // ID_FILE of the selected folder, -1 for none
  TSQLiteConnection* DB = nullptr;  // the open report; not owned

  // ---- controls -------------------------------------------------------------------
  QGroupBox* gb_Name = nullptr;
  QCheckBox* chb_UseName = nullptr;
  QLabel* lbl_SearshInclude = nullptr;
  QLineEdit* edit_AddName = nullptr;
  QPushButton* btn_AddName = nullptr;
  QListWidget* lb_AddName = nullptr;
  QLabel* lbl_SearshExclude = nullptr;
  QLineEdit* edit_DelName = nullptr;
  QPushButton* btn_DelName = nullptr;
  QListWidget* lb_DelName = nullptr;

  QGroupBox* gb_Date = nullptr;
  QCheckBox* chb_UseDate = nullptr;
  QComboBox* cb_TypeDate = nullptr;
  QLabel* lbl_FromDateText = nullptr;
  TDateField* dtp_Start = nullptr;
  QLabel* lbl_ToDateText = nullptr;
  TDateField* dtp_Finish = nullptr;
  QPushButton* btn_AddTime = nullptr;
  QListWidget* lb_Dates = nullptr;

  QGroupBox* gb_Size = nullptr;
  QCheckBox* chb_UseSize = nullptr;
  QLabel* lbl_MoreThan = nullptr;
  QLineEdit* edit_MinSize = nullptr;
  QComboBox* cb_CapMinComboBox = nullptr;
  QLabel* lbl_LessThan = nullptr;
  QLineEdit* edit_MaxSize = nullptr;
  QComboBox* cb_CapMaxComboBox = nullptr;

  QGroupBox* gb_Extra = nullptr;
  QLabel* lbl_SearchDeleted = nullptr;
  QComboBox* cb_Deleted = nullptr;
  QLabel* lbl_InFolder = nullptr;
  QComboBox* cb_Folder = nullptr;
  QLabel* lbl_CurrentFolder = nullptr;
  QLabel* lbl_FolderName = nullptr;

  QLineEdit* edit_SearchLimit = nullptr;
  QLabel* lbl_SearchLimit = nullptr;
  QPushButton* bb_CancelBitBtn = nullptr;
  QPushButton* bb_OkBitBtn = nullptr;

  QMenu* pm_PopupMenu1 = nullptr;
  QAction* btn_deletePopUpBtn = nullptr;

protected:
  void showEvent(QShowEvent* aEvent) override;
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;

private:
  // ---- handlers, each connected where its control is made ---------------------
  void FormCreate();
  void FormShow();
  void InitCaptions();
  void btn_AddNameClick();
  void btn_DelNameClick();
  void edit_AddNameChange();
  void btn_AddTimeClick();
  // Removes the selected entry of lb_Dates and gives its column back to cb_TypeDate.
  void RemoveSelectedDateRange();
  void btn_deletePopUpBtnClick();
  void dtp_StartChange();
  void edit_MinSizeChange();
  void edit_SearchLimitExit();
  // Builds query and parameters from the controls; false (with the error
  // shown, query and parameters unchanged) when the folders below the
  // selected one cannot be read.
  bool bb_OkBitBtnClick();

  // The controls, box by box from the top.
  void BuildLayout();
  void BuildNameBox(QVBoxLayout* aPage);
  void BuildDateBox(QVBoxLayout* aPage);
  void BuildSizeBox(QVBoxLayout* aPage);
  void BuildExtraBox(QVBoxLayout* aPage);
  void BuildButtonRow(QVBoxLayout* aPage);
  void BuildListMenu();
  void AddNamesFrom(QLineEdit* aEdit, QListWidget* aList);
  void RemoveSelectedName(QListWidget* aList);
  void ApplyNameTickRule();
  // Removes the selected entry of the target list, as the Delete key does there.
  void DeleteFromList(TListTarget aTarget);
  // Key handlers of the edits and lists, shared by the two name edits, the
  // two size edits and the two name lists; true when the key is swallowed.
  bool edit_AddNameKeyPress(QKeyEvent* aKey);
  bool edit_AddNameKeyUp(QLineEdit* aEdit, QKeyEvent* aKey);
  bool edit_MinSizeKeyPress(QKeyEvent* aKey);
  bool edit_SearchLimitKeyPress(QKeyEvent* aKey);
  bool lb_AddNameKeyDown(QListWidget* aList, QKeyEvent* aKey);
  bool lb_DatesKeyDown(QKeyEvent* aKey);
  // A right button press selects the entry under the pointer and makes the
  // list the context menu's target.
  void lb_AddNameMouseDown(QListWidget* aList, QMouseEvent* aMouse);
  void lb_DatesMouseDown(QMouseEvent* aMouse);
  // Invalid text becomes "1000" without a message; true when it was valid.
  bool NormalizeSearchLimit();
  void ShowMessage(QMessageBox::Icon aIcon, const QString& aText);

  TListTarget fPopupTarget = TListTarget::AddName;
  QLineEdit* fEnterPressedIn = nullptr;  // name edit that saw the Enter key go down
  TMessageBox fMessageBox;
};
