#pragma once

#include <QString>

// Reading back what a test printed into a PDF file, through poppler's tools.
// Both answer as if the file were empty when it cannot be read.
int pdfPageCount(const QString &pdf);
// One page's text as pdftotext lays it out (columns kept in place).
QString pdfPageText(const QString &pdf, int page);
