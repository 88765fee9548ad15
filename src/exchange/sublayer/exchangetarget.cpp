/*
 * Describes a tree sublayer as a plain target; Save holds a reference, so the sublayer must
 * outlive every call of it.
 */
#include "exchange/sublayer/exchangetarget.h"

#include "layers/tree/sublayer.h"

TExchangeTarget ExchangeTargetOf(TPodwarstwa& Sublayer) {
  TExchangeTarget T;
  T.Store = Sublayer.Store;
  T.Layer = Sublayer.FileHandle;
  T.Number = Sublayer.Number;
  T.Linear = dynamic_cast<TPodwarstwaLiniowa*>(&Sublayer) != nullptr;
  T.TypeMask = Sublayer.GetTypeMask();
  T.Save = [&Sublayer] { Sublayer.Save(); };
  return T;
}
