// The digitizer at the main frame: starting and stopping the tablet's
// reading thread, the calibration that fits tablet coordinates to map
// coordinates, and the routing of the readings (message 1034). GUI thread
// only.
#include <exception>
#include <memory>
#include <utility>

#include "foundation/settings/settings.h"
#include "foundation/threads/keysend.h"
#include "platform/gui/app/application.h"
#include "shell/frame/mainformimp.h"
#include "view/tools/krzyzconf.h"
#include "view/snap/latch.h"
#include "view/core/tvview.h"

using namespace platform;

namespace {

// What the screen-saver service is told while the tablet holds it off.
constexpr const char* kScreenSaverReason = "Digitizer jest włączony";

constexpr std::uint16_t kButton1 = 0x0001;

}  // namespace

TDigitizerCfg& TMainFormImp::DigitizerSettings() const { return DigitizerCfg(); }

bool TMainFormImp::DigitizerRunning() const { return Digitizer != nullptr && !Digitizer->Finished(); }

bool TMainFormImp::DigitizerBlocksScreenSaver() const {
  return DigitizerRunning() && !DigitizerSettings().ScreenSave;
}

void TMainFormImp::UpdateScreenSaver() {
  if (!ScreenSaver) return;
  if (DigitizerBlocksScreenSaver())
    ScreenSaver->Inhibit(kScreenSaverReason);
  else
    ScreenSaver->Release();
}

void TMainFormImp::DigitizerSettingsChanged(TParametryConf*) { UpdateScreenSaver(); }

void TMainFormImp::StartDigitizer() {
  if (Digitizer) {
    Digitizer->Stop();
    Digitizer->WaitFor();
    Digitizer.reset();
  }
  TDigitizerCfg& cfg = DigitizerSettings();
  // The end report of a thread replaced meanwhile must not clear its
  // successor: each thread carries its own number.
  const std::uint64_t generation = ++digitizerGeneration_;
  std::weak_ptr<bool> alive = alive_;
  try {
    Digitizer = std::make_unique<TDigitizer>(cfg.Driver, cfg.Port, cfg.PortDevice(cfg.Port), Handle(),
                                             [this, alive, generation](TDigitizer*) {
                                               if (!alive.expired()) DigitizerTerminated(generation);
                                             });
  } catch (...) {
    UpdateScreenSaver();
    throw;
  }
  if (DigitizerCalibrated) Digitizer->SetCalibration(CalibrationTransform);
  UpdateScreenSaver();
}

void TMainFormImp::StopDigitizer() {
  if (Digitizer) Digitizer->Stop();
  UpdateScreenSaver();
}

void TMainFormImp::DigitizerTerminated(std::uint64_t Generation) {
  if (Generation != digitizerGeneration_ || !Digitizer) return;
  Digitizer.reset();
  UpdateScreenSaver();
  // A thread that ended by itself (an error of the port or the driver,
  // already shown) leaves the button up and the views to the mouse.
  if (DigitizerSB->Down()) {
    DigitizerSB->SetDown(false);
    NotifyChildrenDigitizer(false);
  }
}

void TMainFormImp::NotifyChildrenDigitizer(bool On) {
  KrzyzConf().DigitizerOn = On ? 1 : 0;
  for (int i = 0; i < MDIChildCount(); ++i) {
    auto* document = dynamic_cast<TFrameDocumentI*>(MDIChildren(i));
    TTvView* view = document != nullptr ? document->DocumentView() : nullptr;
    if (view != nullptr) view->SetExternalPointer(On);
  }
}

void TMainFormImp::DigitizerOn() {
  try {
    StartDigitizer();
  } catch (...) {
    DigitizerSB->SetDown(false);
    NotifyChildrenDigitizer(false);
    throw;
  }
  DigitizerSB->SetDown(true);
  NotifyChildrenDigitizer(true);
}

void TMainFormImp::DigitizerOff() {
  StopDigitizer();
  DigitizerSB->SetDown(false);
  NotifyChildrenDigitizer(false);
}

bool TMainFormImp::StartDigitizerShown() {
  try {
    StartDigitizer();
    return true;
  } catch (...) {
    Application().HandleException(std::current_exception());
    return false;
  }
}

void TMainFormImp::DigitizerSBClick() {
  if (DigitizerSB->Down()) {
    if (!DigitizerCalibrated) DigitCalibrSBClick();
    // No calibration, or no thread: the button comes up and nothing runs.
    if (!DigitizerCalibrated || !StartDigitizerShown()) DigitizerSB->SetDown(false);
  } else {
    StopDigitizer();
  }
  NotifyChildrenDigitizer(DigitizerSB->Down());
}

void TMainFormImp::ToggleDigitizer() {
  DigitizerSB->SetDown(!DigitizerSB->Down());
  DigitizerSBClick();
}

void TMainFormImp::FreeCalibration() {
  calibrationTool_ = false;
  CalibrationWnd.reset();
  calibrationPoints_.reset();
}

void TMainFormImp::StartCalibrationTool(TTvView& View) {
  std::weak_ptr<bool> alive = alive_;
  auto tool = std::make_unique<TLWskPunktKrzyz>(View.Status(), [this, alive](TKrzyz* Sender) {
    return alive.expired() || CalibrateDigitizer(Sender);
  });
  tool->OnFinish = [this, alive](TKrzyz* Sender, std::int32_t Result) {
    if (!alive.expired()) EndCalibration(Sender, Result);
  };
  calibrationTool_ = true;
  View.SetKrzyz(std::move(tool));
}

void TMainFormImp::DigitCalibrSBClick() {
  // A calibration whose points were being picked on the map is given up.
  if (CalibrationWnd) {
    if (CalibrationWnd->Modal()) return;
    FreeCalibration();
  }
  const bool wasRunning = DigitizerRunning();
  // Without a thread the window still opens (its points can be prepared);
  // the failure has been shown.
  const bool started = StartDigitizerShown();
  if (started) Digitizer->SetCalibration(TAffineMatrix{});
  calibrationPoints_ = std::make_unique<TPointFitList>();
  CalibrationWnd = MakeForm<TCalibrateDigitizer>(this, *calibrationPoints_);
  bool handedOver = false;
  for (;;) {
    // The thread ended meanwhile: nothing more comes from the tablet.
    if (started && !DigitizerRunning()) break;
    const TModalResult result = CalibrationWnd->ShowModal();
    if (result == mrOk) {
      TAffineMatrix rec = CalibrationTransform;
      if (CalibrationWnd->Compute(rec)) {
        CalibrationTransform = rec;
        DigitizerCalibrated = true;
      }
      if (Digitizer) Digitizer->SetCalibration(CalibrationTransform);
      break;
    }
    if (result == TPointsFitWndBase::kMrAddPoints) {
      TFrameDocumentI* document = ActiveDocument();
      TTvView* view = document != nullptr ? document->DocumentView() : nullptr;
      if (view == nullptr) continue;
      StartCalibrationTool(*view);
      handedOver = true;
      // The mouse points on the map meanwhile.
      DigitizerOff();
      break;
    }
    if (Digitizer) Digitizer->SetCalibration(CalibrationTransform);
    break;
  }
  if (!handedOver) FreeCalibration();
  if (!wasRunning) StopDigitizer();
}

bool TMainFormImp::CalibrateDigitizer(TKrzyz* Tool) {
  // A calibration given up meanwhile: the tool ends.
  if (!CalibrationWnd || !calibrationPoints_ || Tool == nullptr) return true;
  ++Tool->Extra;
  TLatchEntry entry;
  if (auto* latch = dynamic_cast<TLatchKrzyz*>(Tool)) latch->GetPrevEntry(entry);
  calibrationPoints_->push_back(std::make_unique<TPointFit>(std::to_string(Tool->Extra), entry.X, entry.Y, 0.0));
  try {
    DigitizerOn();
  } catch (...) {
    Application().HandleException(std::current_exception());
  }
  if (Digitizer) Digitizer->SetCalibration(TAffineMatrix{});
  CalibrationWnd->ShowPoints();
  const TModalResult result = CalibrationWnd->ShowModal();
  if (result == TPointsFitWndBase::kMrAddPoints) {
    DigitizerOff();
    return false;
  }
  if (result == mrOk) {
    TAffineMatrix rec = CalibrationTransform;
    if (CalibrationWnd->Compute(rec)) {
      CalibrationTransform = rec;
      DigitizerCalibrated = true;
    }
  }
  // The tool's end must not finish the calibration a second time.
  FreeCalibration();
  try {
    DigitizerOn();
  } catch (...) {
    Application().HandleException(std::current_exception());
  }
  if (Digitizer) Digitizer->SetCalibration(CalibrationTransform);
  return true;
}

void TMainFormImp::EndCalibration(TKrzyz*, std::int32_t) {
  if (!calibrationTool_) return;
  FreeCalibration();
  try {
    DigitizerOn();
  } catch (...) {
    Application().HandleException(std::current_exception());
  }
  if (Digitizer) Digitizer->SetCalibration(CalibrationTransform);
}

std::intptr_t TMainFormImp::WMDigitizer(std::uintptr_t WParam, std::intptr_t LParam) {
  const auto kind = static_cast<std::uint16_t>((WParam >> 16) & 0xFFFF);
  const auto buttons = static_cast<std::uint16_t>(WParam & 0xFFFF);
  using TPointerEvent = TTvView::TExternalPointerEvent;
  // Kinds 1 to 3 carry the reading; one without it is dropped.
  TRealPoint point;
  const bool reading = kind == TPointerEvent::kMoved || kind == TPointerEvent::kButton || kind == TPointerEvent::kReleased;
  if (reading) {
    if (LParam == 0) return 0;
    point = *reinterpret_cast<const TRealPoint*>(LParam);
  }
  if (CalibrationWnd) {
    if (kind == TPointerEvent::kButton && (buttons & kButton1) != 0) {
      DigitizerSettings().Signal();
      CalibrationWnd->AssignReading(point);
    } else if (kind == TPointerEvent::kMoved) {
      CalibrationWnd->ShowPosition(point);
    } else if (kind == TPointerEvent::kEnded && CalibrationWnd->Modal()) {
      CalibrationWnd->SetModalResult(mrCancel);
    }
    return 0;
  }
  if (kind == TPointerEvent::kButton) {
    DigitizerSettings().Signal();
    if ((buttons & kButton1) == 0) {
      // The lowest button pressed (2 to 16) types its keys.
      for (int n = 2; n <= 16; ++n) {
        if ((buttons & (1u << (n - 1))) == 0) continue;
        const std::string& keys = DigitizerSettings().GetButtonKeys(n);
        if (!keys.empty()) SendKeys(keys);
        break;
      }
      return 0;
    }
  }
  TFrameDocumentI* document = ActiveDocument();
  TTvView* view = document != nullptr ? document->DocumentView() : nullptr;
  if (view == nullptr) return 0;
  TPointerEvent event;
  event.Buttons = buttons;
  event.Code = kind;
  // The end carries no point: the pointer stays where it is.
  event.Point = reading ? point : view->ExternalPoint;
  return view->HandleExternalPointer(event);
}
