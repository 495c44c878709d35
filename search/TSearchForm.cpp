#include "search/TSearchForm.h"

TSearchForm::TSearchForm(QWidget* aOwner) : QDialog(aOwner) { setObjectName("TSearchForm"); }
