// What assistive tools (screen readers) are told of a window: its system controls speak for
// themselves through the system's own account of the window, and the labels and pictures the
// window draws itself are added to it as its simple elements, after those.
#include <oleacc.h>

#include <utility>

#include "toolkit/win32/Api.h"

namespace toolkit::win32 {
namespace {

// Answers for two sets of children through one COM object. In most methods a child number that
// Item finds among items_ is answered here, while the window itself and the system's controls are
// passed on to system_, the standard object for the client area. The system's children keep the
// numbers 1 to SystemCount and the drawn items follow: with three system controls, the first item
// is child 4 and the second is child 5. The items are a list handed over at construction, so later
// changes in the window do not show in it.
class ClientAccessible final : public IAccessible {
 public:
  ClientAccessible(HWND window, std::vector<AccessibleItem> items)
      : window_(window), items_(std::move(items)) {
    // The standard object for the client area brings its own reference, which the destructor gives
    // back.
    CreateStdAccessibleObject(window, OBJID_CLIENT, __uuidof(IAccessible),
                              reinterpret_cast<void**>(&system_));
  }
  ~ClientAccessible() {
    if (system_ != nullptr) system_->Release();
  }

  // ---- IUnknown ---------------------------------------------------------------------------
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    // IDispatch is admitted because IAccessible derives from it, so one pointer serves for the
    // three interfaces.
    if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == __uuidof(IAccessible)) {
      *out = static_cast<IAccessible*>(this);
      // COM's rule: a pointer handed out carries a reference that its receiver releases.
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the members are gone once the object has deleted
    // itself.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // ---- IDispatch: not for scripts ------------------------------------------------------
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // ---- IAccessible ------------------------------------------------------------------------
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    return system_->get_accParent(parent);
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    *count = SystemCount() + long(items_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** out) override {
    // A drawn item has no object of its own: the null pointer with S_FALSE tells the caller to
    // keep this object and pass the item's number with each question.
    if (Item(child) != nullptr) {
      *out = nullptr;
      return S_FALSE;  // a simple element: asked of this object by its number
    }
    return system_->get_accChild(child, out);
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (const AccessibleItem* item = Item(child)) {
      *name = SysAllocString(Utf16(item->name).c_str());
      return S_OK;
    }
    return system_->get_accName(child, name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    if (Item(child) != nullptr) return Nothing(value);
    return system_->get_accValue(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override {
    if (Item(child) != nullptr) return Nothing(text);
    return system_->get_accDescription(child, text);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (const AccessibleItem* item = Item(child)) {
      role->vt = VT_I4;
      // A picture stays a graphic even when it is also a link; the link still shows in its state.
      role->lVal = item->picture ? ROLE_SYSTEM_GRAPHIC
                   : item->link  ? ROLE_SYSTEM_LINK
                                 : ROLE_SYSTEM_STATICTEXT;
      return S_OK;
    }
    return system_->get_accRole(child, role);
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (const AccessibleItem* item = Item(child)) {
      state->vt = VT_I4;
      state->lVal = STATE_SYSTEM_READONLY;
      // Flags add up: a hidden link that is not focused is read-only, invisible, linked and
      // focusable at once.
      if (!item->shown) state->lVal |= STATE_SYSTEM_INVISIBLE;
      if (item->link) state->lVal |= STATE_SYSTEM_LINKED | STATE_SYSTEM_FOCUSABLE;
      if (item->focused) state->lVal |= STATE_SYSTEM_FOCUSED;
      return S_OK;
    }
    return system_->get_accState(child, state);
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    if (Item(child) != nullptr) return Nothing(help);
    return system_->get_accHelp(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
    return system_->get_accHelpTopic(file, child, topic);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
    if (Item(child) != nullptr) return Nothing(keys);
    return system_->get_accKeyboardShortcut(child, keys);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    // A drawn item that has the focus is no window of its own, so the system could not name it;
    // the items are asked before the system's object.
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (items_[i].focused) {
        focus->vt = VT_I4;
        // The inverse of Item: index 0 after three system controls gives 3 + 0 + 1 = 4, since
        // child numbers start at 1 and 0 means the window itself.
        focus->lVal = SystemCount() + long(i) + 1;
        return S_OK;
      }
    }
    return system_->get_accFocus(focus);
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    return system_->get_accSelection(selection);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (Item(child) != nullptr) return Nothing(action);
    return system_->get_accDefaultAction(child, action);
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    // A drawn item can be neither selected nor given the focus through this interface.
    if (Item(child) != nullptr) return DISP_E_MEMBERNOTFOUND;
    return system_->accSelect(flags, child);
  }
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    if (const AccessibleItem* item = Item(child)) {
      const int dpi = DpiOf(window_);
      // Places are kept in design pixels at 96 dpi, but the caller wants screen pixels: at 144 dpi
      // a left of 10 becomes 15 in the client area, and then the window's position is added.
      POINT corner{MulDiv(item->place.left, dpi, 96), MulDiv(item->place.top, dpi, 96)};
      ClientToScreen(window_, &corner);
      *left = corner.x;
      *top = corner.y;
      *width = MulDiv(item->place.width, dpi, 96);
      *height = MulDiv(item->place.height, dpi, 96);
      return S_OK;
    }
    return system_->accLocation(left, top, width, height, child);
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (Item(start) != nullptr) return DISP_E_MEMBERNOTFOUND;
    return system_->accNavigate(direction, start, end);
  }
  // The system's controls first, as they lie over what the window draws; then the window's
  // own, the later over the earlier.
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* at) override {
    const HRESULT system = system_->accHitTest(x, y, at);
    // The drawn items are tried only when the system found the bare client area. A control under
    // the point, a point outside or a failure is returned as it came.
    if (system != S_OK || at->vt != VT_I4 || at->lVal != CHILDID_SELF) return system;
    const int dpi = DpiOf(window_);
    POINT point{x, y};
    ScreenToClient(window_, &point);
    // The way back from accLocation: the screen point becomes a client point and then a design
    // one, so 15 at 144 dpi is compared as 10.
    const int designX = MulDiv(point.x, 96, dpi), designY = MulDiv(point.y, 96, dpi);
    // From the last item to the first, since a later one lies on top. When none holds the point,
    // the answer stays the window itself.
    for (std::size_t i = items_.size(); i-- > 0;) {
      if (items_[i].shown && items_[i].place.Contains(designX, designY)) {
        at->lVal = SystemCount() + long(i) + 1;
        break;
      }
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    if (Item(child) != nullptr) return DISP_E_MEMBERNOTFOUND;
    return system_->accDoDefaultAction(child);
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  // Asked anew each time, so the numbers of the drawn items move when the system counts more or
  // fewer controls.
  long SystemCount() const {
    long count = 0;
    system_->get_accChildCount(&count);
    return count;
  }
  // With three system controls, child 4 gives index 0. Child 0, the window itself, gives -4, and
  // the system's children 1 to 3 give negative indexes too; these, and numbers past the last item,
  // return null and leave the question to the system's object.
  const AccessibleItem* Item(const VARIANT& child) const {
    if (child.vt != VT_I4) return nullptr;
    const long index = child.lVal - SystemCount() - 1;
    return index >= 0 && index < long(items_.size()) ? &items_[std::size_t(index)] : nullptr;
  }
  // S_FALSE with a null string is the interface's way of saying that the element has no such text,
  // as opposed to an error.
  static HRESULT Nothing(BSTR* text) {
    *text = nullptr;
    return S_FALSE;
  }

  HWND window_;
  std::vector<AccessibleItem> items_;
  IAccessible* system_ = nullptr;
  // Starts at one: the reference of whoever made the object, which AccessibleClient gives up.
  ULONG references_ = 1;
};

}  // namespace

// Makes the reply to WM_GETOBJECT: the result must be returned from the window procedure
// unchanged, as the system turns it into the object on the asking side.
LRESULT AccessibleClient(HWND window, WPARAM wparam, std::vector<AccessibleItem> items) {
  // The answer goes to the asking tool through COM, first asked for on the window's thread.
  static const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  (void)com;
  auto* client = new ClientAccessible(window, std::move(items));
  const LRESULT result = LresultFromObject(__uuidof(IAccessible), wparam, client);
  // The system took what references it needs while making the result, so the maker's own goes
  // here; if it took none, the object is deleted at once.
  client->Release();
  return result;
}

}  // namespace toolkit::win32
