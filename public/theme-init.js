// Runs as a blocking classic script before first paint, so the page never
// flashes the wrong theme. Kept to old syntax: it is not bundled.
(function () {
  var THEMES = ['light', 'dark', 'hybrid', 'system'];
  var ACCENTS = ['blue', 'purple', 'teal', 'green', 'orange', 'red', 'pink', 'graphite'];

  function stored(key, allowed, fallback) {
    try {
      var value = window.localStorage.getItem(key);
      return allowed.indexOf(value) >= 0 ? value : fallback;
    } catch (e) {
      // Storage can be switched off or refused; the defaults still paint.
      return fallback;
    }
  }

  var root = document.documentElement;
  root.setAttribute('data-theme', stored('quirpad.theme', THEMES, 'hybrid'));
  root.setAttribute('data-accent', stored('quirpad.accent', ACCENTS, 'blue'));
})();
