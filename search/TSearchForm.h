#pragma once

#include <QDialog>

// The extended search window; made hidden at start-up and shown on demand.
class TSearchForm : public QDialog {
  Q_OBJECT
public:
  explicit TSearchForm(QWidget* aOwner = nullptr);
};
