// The survey-document base of a database set: the byte layout of its record
// file Operat.dat, the key of its index Operat.idx, the names of the
// document kinds, the reference texts that name a document in exchange
// files, and the lines of the document list export. This folder (operats/)
// holds the survey-document base of a set, beside the parcel base: these
// layouts and the service that opens and uses the base (operatservice.h).
//
// Operat.dat is a record file of the record engine (foundation/storage,
// records of 135 bytes, record 0 the engine's header, byte 0 of a record its
// status). Record layout, strings as one length byte and at most n
// characters of code page 1250 (bytes after the text not significant,
// written as zero):
//    0 u8          status: 0 in use, 1 free (bytes 1-4 then the next free
//                  record), 2 as read when another workstation holds the
//                  record's lock
//    1 u8          kind, 1 to 5 (OperatKindNames)
//    2 string[25]  designation ("Podstawa zmian")
//   28 string[40]  description ("Opis")
//   69 string[65]  remarks ("Uwagi")
// Operat.idx is a B-tree index of key length 26, without duplicates: the
// character whose code is the kind, then the designation (MakeOperatKey).
//
// Pure functions and plain values; any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr char OperatDataFileName[] = "Operat.dat";
inline constexpr char OperatIndexFileName[] = "Operat.idx";

inline constexpr std::uint16_t OperatRecSize = 135;
inline constexpr int OperatKeyLength = 26;
// Characters (code-page bytes) of the three texts of a record.
inline constexpr std::size_t OperatBaseLength = 25;
inline constexpr std::size_t OperatDescrLength = 40;
inline constexpr std::size_t OperatRemarkLength = 65;

// Document kinds 1 to 5.
inline constexpr std::uint8_t OperatMinKind = 1;
inline constexpr std::uint8_t OperatMaxKind = 5;
// Their plural names, by kind - 1: list items, export headers, info texts.
inline constexpr std::array<const char*, 5> OperatKindNames = {
    "Operaty ewidencyjne", "Operaty przejściowe", "Operaty bazowe", "Szkice polowe",
    "Inne dokumenty"};

// One document as stored (texts in UTF-8).
struct TOperatRec {
  std::uint8_t Status = 0;
  std::uint8_t Kind = 0;
  std::string Base;    // at most OperatBaseLength code-page characters
  std::string Descr;   // at most OperatDescrLength
  std::string Remark;  // at most OperatRemarkLength

  friend bool operator==(const TOperatRec&, const TOperatRec&) = default;
};

// Record images of OperatRecSize bytes. A length byte above its field's
// width reads as the whole field. The encoder writes every byte, cutting a
// text that is longer than its field.
void DecodeOperatRec(const std::uint8_t* Bytes, TOperatRec& R);
void EncodeOperatRec(const TOperatRec& R, std::uint8_t* Bytes);

// The index key of a document: the character whose code is Kind, then
// Designation, cut to OperatKeyLength code-page characters (UTF-8).
std::string MakeOperatKey(std::uint8_t Kind, std::string_view Designation);

// The reference text of a document: the decimal number of its kind, "#",
// then the designation with every blank turned into "_" ("2#P_12/3").
std::string FormatOperatRef(const TOperatRec& R);

// A reference text taken apart: its first character a digit 1 to 5 and its
// second "#"; the designation is the rest, cut to OperatBaseLength
// characters, with every "_" turned into a blank, in the form it is stored
// in (characters code page 1250 cannot hold read as "?"). False for a text
// of any other form.
bool ParseOperatRef(std::string_view Ref, std::uint8_t& Kind, std::string& Designation);

// One line of the export, code page 1250 bytes without its line end: the
// designation in double quotes (inner quotes doubled), padded on the left
// with blanks to 25 characters, a blank, the description quoted, a blank,
// the remarks quoted.
std::string OperatExportLine(const TOperatRec& R);
