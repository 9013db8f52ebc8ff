#pragma once
// `Finternet2`: the web service settings dialog over the school's row of the web table `skola`. It shows when the
// web data last changed, was last read and was last written, and edits the daily service window (`STOP_OD`,
// `STOP_DO`) and the outage period (`VYLUKA_OD`, `VYLUKA_DO`). Created once, hidden, and shown modally by the
// main window; it keeps its controls between showings.

#include <QDialog>
#include <functional>
#include <string>

#include "db/query.h"
#include "db/web_connection.h"
#include "shell/run_context.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class DateEdit;
class MaskEdit;
class TitleBar;

class TFinternet2 : public QDialog {
  Q_OBJECT

 public:
  /// The client area below the dialog's own title bar and inside its frame.
  static constexpr int kClientWidth = 642;
  static constexpr int kClientHeight = 253;
  static constexpr int kFrameWidth = 3;

  /// `connection` is the main window's web connection `ZConnection1`; it must outlive the dialog.
  explicit TFinternet2(WebConnection& connection, QWidget* parent = nullptr);

  /// The school the next showings read and write (context.ico) and the settings file that names it (an unknown
  /// school's refusal and the hints under an error name context.settingsPath). The main window sets it before
  /// each showing, from the settings as read at the click.
  void setRunContext(RunContext context) { context_ = std::move(context); }

  /// `ZQuery2`, on the web connection; its SQL lines at creation: "select * from skola".
  Query ZQuery2;

  QWidget* client;  // the client area: every control's place is given in its coordinates
  TitleBar* titleBar;

  QLabel* Label5;
  QLineEdit* suiEdit1;  // POSLZMENA
  QLabel* Label6;
  QLineEdit* suiEdit2;  // PRECTENO
  QLabel* Label7;
  QLineEdit* suiEdit3;      // ZAPSANO
  QPushButton* suiButton1;  // "Zpět"
  QLabel* Label3;
  MaskEdit* suiMaskEdit1;  // STOP_OD
  QLabel* Label4;
  MaskEdit* suiMaskEdit2;   // STOP_DO
  QCheckBox* suiCheckBox1;  // whether the outage period is written
  QLabel* Label1;
  DateEdit* DateEdit1;  // VYLUKA_OD
  QLabel* Label2;
  DateEdit* DateEdit2;      // VYLUKA_DO
  QPushButton* suiButton2;  // "Zapsat"

  /// Reads the school's row into the fields (runs on every showing; an error it throws is shown in the error
  /// box and the dialog is shown with the fields as they were, "Zapsat" disabled: values that were not read are
  /// never written over the stored ones). Saves the select as "a.txt" before sending it.
  /// The check box shows the stored outage: ticked when the row holds either outage date, unticked when neither.
  /// No row: AppError::unknownSchool (thrown) and nothing in the dialog changes; showing the dialog then closes
  /// it again.
  void FormShow();
  /// "Zpět": closes the dialog; nothing is written.
  void suiButton1Click();
  /// "Zapsat" (also Enter): writes the service window and the outage period (NULLs when the box is not ticked) in one
  /// UPDATE saved as "a.txt" first, then closes the dialog. On an error (thrown) the dialog stays open. Refuses
  /// with AppError::invalidInput, before anything is saved or sent, what inputError() names.
  void suiButton2Click();
  /// Why the fields cannot be written (Czech, Windows-1250), "" when they can: a time that is not hh:mm within
  /// 00:00 to 23:59 (a field left wholly empty is written as it is), or with the outage ticked a date missing or
  /// the last day before the first.
  std::string inputError() const;

  /// How the dialog runs its database work (the read of each showing, the write of "Zapsat"): the main window
  /// runs it on its operation thread so that the windows stay live. Without one it runs in place.
  using WorkRunner = std::function<void(const std::function<void()>& work)>;
  void setWorkRunner(WorkRunner runner) { runWork_ = std::move(runner); }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void createFrame(const QString& caption);
  void createControls();
  void nameControls();
  void setUpKeyboard();
  void connectControls();
  bool fieldsMayBeLeft() const;

  RunContext context_;
  bool unknownSchool_ = false;  // the last showing found no row for the school
  WorkRunner runWork_ = [](const std::function<void()>& work) { work(); };
  bool working_ = false;  // a write runs: further clicks on "Zapsat" do nothing
};
