#include "database/uDatabase.h"

TfrmDB* frmDB = nullptr;

TfrmDB::TfrmDB(QWidget* parent) : zoki::TForm(parent) { setWindowTitle("Database"); }
