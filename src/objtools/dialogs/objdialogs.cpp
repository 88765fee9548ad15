// The factories of the parameter windows and the runners of the modal edit
// dialogs.
#include "objtools/dialogs/objdialogs.h"

#include "objtools/dialogs/objdialogs_impl.h"

using platform::MakeForm;
using platform::mrOk;

// Creates the tools' parameter windows, flat or 3D, and runs the modal edit dialogs. Each runner
// makes a fresh form, loads V into it, shows it and stores the fields back only after OK, so a
// cancelled dialog leaves V as it was.
std::unique_ptr<TLatchDialog> MakeLineWindow(TLineWindow Kind, bool ThreeD) {
  switch (Kind) {
    case TLineWindow::Loop:
      if (ThreeD) return MakeForm<TLiniaSpecjalna3dD>();
      return MakeForm<TLiniaSpecjalnaD>();
    case TLineWindow::Single:
      if (ThreeD) return MakeForm<TLiniaSpecjalnaSingle3dD>();
      return MakeForm<TLiniaSpecjalnaSingleD>();
    case TLineWindow::Arc:
      if (ThreeD) return MakeForm<TLukSpecjalny3dD>();
      return MakeForm<TLukSpecjalnyD>();
    case TLineWindow::Circle:
      if (ThreeD) return MakeForm<TOkragSpecjalny3dD>();
      return MakeForm<TOkragSpecjalnyD>();
    case TLineWindow::Modify:
      if (ThreeD) return MakeForm<TLiniaModify3dD>();
      return MakeForm<TLiniaModifyD>();
  }
  // Reached only by a value outside the enumeration; it falls back on the flat loop window.
  return MakeForm<TLiniaSpecjalnaD>();
}

std::unique_ptr<TLatchDialog> MakeNapisD() { return MakeForm<TNapisD>(); }
std::unique_ptr<TLatchDialog> MakeSymbolD() { return MakeForm<TSymbolD>(); }

bool RunLiniaEditD(TLineStyleEditValues& V) {
  auto d = MakeForm<TLiniaEditD>();
  d->Load(V);
  if (d->ShowModal() != mrOk) return false;
  d->Store(V);
  return true;
}

bool RunNapisEditD(bool Fraction, TTextEditValues& V) {
  // Held through the text dialog's type, so one sequence of load, show and store serves texts and
  // fractions alike.
  std::unique_ptr<TNapisEditD> d;
  if (Fraction)
    d = MakeForm<TUlamekEditD>();
  else
    d = MakeForm<TNapisEditD>();
  d->Load(V);
  if (d->ShowModal() != mrOk) return false;
  d->Store(V);
  return true;
}

bool RunSymbolEditD(TSymbolEditValues& V) {
  auto d = MakeForm<TSymbolEditD>();
  d->Load(V);
  if (d->ShowModal() != mrOk) return false;
  d->Store(V);
  return true;
}
