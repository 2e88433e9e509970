// Shared by both pages: keeping the phone's screen on, spotting an iPhone browser tab that is not a
// home-screen web app, requests with a time limit, and the event stream that keeps itself up.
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

// A request that gives up after `ms` milliseconds: on a network that has gone quiet an answer can
// come minutes later, or never. Resolves with the status and the body's text, both read within
// the time limit; rejects when the request failed or ran out of time, and abandons it then.
function lumetraFetch(url, options, ms) {
  var controller = window.AbortController ? new AbortController() : null;
  var settings = {};
  Object.keys(options || {}).forEach(function (name) { settings[name] = options[name]; });
  if (controller) settings.signal = controller.signal;
  return new Promise(function (resolve, reject) {
    var timer = setTimeout(function () {
      if (controller) controller.abort();
      reject(new Error("no answer in time"));
    }, ms);
    fetch(url, settings).then(function (answer) {
      return answer.text().then(function (body) { return { status: answer.status, body: body }; });
    }).then(function (result) {
      clearTimeout(timer);
      resolve(result);
    }, function (error) {
      clearTimeout(timer);
      reject(error);
    });
  });
}

// The page's event stream, kept up by itself. A browser gives up for good after an error status
// (the service switched off, the computer restarted) and never notices a network that has gone
// quiet, so the page does both: every failure closes the stream and a new one is tried after a
// pause that grows to a few seconds, and a stream that has heard nothing (no event, no beat) for
// a little longer than the computer's beat period counts as lost too.
//
// options.url: the stream's address. options.message(data): an event of the stream.
// options.changed(): `connected` or `full` changed. options.before(): asked before each try, a
// promise of true to open the stream now and false to try again later; the remote checks its code
// there. The page calls lost() when something else failed, stop() to give up for good.
function lumetraLink(options) {
  var firstRetry = 500, lastRetry = 4000; // milliseconds between tries
  var margin = 3000;                      // heard nothing for the beat's period and this: lost
  var link = { connected: false, full: false };
  var source = null, retryTimer = null, retryDelay = firstRetry, tries = 0, stopped = false;
  var every = 15000, heard = 0, clock = null, clockHeard = 0;

  function changed() { if (options.changed) options.changed(); }
  function close() {
    var open = source;
    source = null;
    if (open) open.close();
  }
  function later(delay) {
    if (stopped || retryTimer !== null) return;
    // A little spread, so that a whole house does not come back in the same instant.
    retryTimer = setTimeout(function () { retryTimer = null; attempt(); }, delay * (1 + Math.random() / 4));
  }
  function drop(full) {
    tries++; // a try under way is not taken up
    close();
    link.connected = false;
    link.full = full;
    if (full) {
      later(lastRetry);
    } else if (retryTimer === null) {
      later(retryDelay);
      retryDelay = Math.min(retryDelay * 2, lastRetry);
    }
    changed();
  }
  function hear() { heard = performance.now(); }

  function open() {
    var stream = new EventSource(options.url);
    source = stream;
    hear();
    function mine() { return source === stream; }
    function up() {
      hear();
      if (link.connected) return;
      link.connected = true;
      link.full = false;
      retryDelay = firstRetry;
      changed();
    }
    stream.onopen = function () { if (mine()) up(); };
    stream.onmessage = function (event) {
      if (!mine()) return;
      up();
      options.message(event.data);
    };
    // "PERIOD" or, on the remote's stream, "PERIOD CLOCK": the beat's period and the computer's
    // clock, both in milliseconds.
    stream.addEventListener("beat", function (event) {
      if (!mine()) return;
      up();
      var parts = String(event.data).split(" ");
      var period = Number(parts[0]);
      if (period > 0) every = period;
      if (parts.length > 1 && isFinite(Number(parts[1]))) {
        clock = Number(parts[1]);
        clockHeard = performance.now();
      }
    });
    stream.addEventListener("full", function () { if (mine()) drop(true); });
    stream.onerror = function () { if (mine()) drop(false); };
  }

  function attempt() {
    if (stopped) return;
    if (retryTimer !== null) { clearTimeout(retryTimer); retryTimer = null; }
    close();
    var mine = ++tries;
    var ready = options.before ? options.before() : Promise.resolve(true);
    ready.then(function (go) {
      if (mine !== tries || stopped) return;
      if (go) open();
      else drop(false);
    }, function () { if (mine === tries) drop(false); });
  }

  // A stream still connecting counts from when it was made: a network that holds new connections
  // back is as quiet as one that holds the bytes of an open one.
  setInterval(function () {
    if (source && performance.now() - heard > every + margin) drop(false);
  }, 250);

  window.addEventListener("online", function () { link.now(); });
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "visible") link.now();
  });

  link.start = attempt;
  link.lost = function () { if (!stopped) drop(false); };
  link.stop = function () {
    stopped = true;
    tries++;
    if (retryTimer !== null) { clearTimeout(retryTimer); retryTimer = null; }
    close();
    link.connected = false;
    changed();
  };
  // Tries at once when not connected (the phone is back on a network, the page visible again).
  link.now = function () { if (!link.connected && !stopped) attempt(); };
  // The computer's clock now, reckoned from the last beat that carried it; null before one did.
  link.clock = function () { return clock === null ? null : clock + (performance.now() - clockHeard); };
  return link;
}
