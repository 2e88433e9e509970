// Shared by both pages: keeping the phone's screen on, and spotting an iPhone browser tab that is
// not a home-screen web app.
function lumetraIPhoneTab() {
  return /iPhone|iPod/.test(navigator.userAgent) && !navigator.standalone &&
      !(window.matchMedia && window.matchMedia("(display-mode: standalone)").matches);
}

// Full screen where the browser allows it, a screen wake lock and the hidden looping video;
// `kept` runs when the wake lock or the video succeeds.
function lumetraKeepScreenOn(video, kept) {
  var root = document.documentElement;
  try {
    var full = root.requestFullscreen || root.webkitRequestFullscreen;
    if (full && !document.fullscreenElement && !document.webkitFullscreenElement) {
      var asked = full.call(root);
      if (asked && asked.catch) asked.catch(function () {});
    }
  } catch (e) { /* not allowed here */ }
  try {
    if (navigator.wakeLock && navigator.wakeLock.request)
      navigator.wakeLock.request("screen").then(kept, function () {});
  } catch (e) { /* no wake lock */ }
  try {
    var playing = video.play();
    if (playing && playing.then) playing.then(kept, function () {});
  } catch (e) { /* no video */ }
}
