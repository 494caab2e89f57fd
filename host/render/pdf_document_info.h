// The PDF writer's document information for a book's PdfMetadata.
#pragma once

#include "host/pdf/pdf_archive.h"
#include "host/render/output.h"

/// `info` with the program as producer and creator (when none is given) and the time of now
/// (SOURCE_DATE_EPOCH when set, for reproducible files).
livro::pdf::DocumentInfo PdfDocumentInfo(const livro::PdfMetadata& info);

/// The CSV of a book's figures carried in the PDF `pdfPath` ("x.pdf" carries "x.csv").
livro::pdf::Attachment BookDataAttachment(const std::string& pdfPath, std::string csv);
