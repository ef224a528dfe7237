#include "document/uFileManager.h"

TfrmFileManager* frmFileManager = nullptr;

TfrmFileManager::TfrmFileManager(QWidget* parent) : zoki::TForm(parent) { setWindowTitle("File Manager"); }
