// Runs in the page before the game starts (linked in as the pre-script): where the game
// finds its data and its user folder, which server it plays on, and the user folder kept in
// the browser's IndexedDB across reloads.
var Module = typeof Module !== 'undefined' ? Module : {};
(function () {
  // The server: "?server=" on the page address, else the page's own host (behind the front
  // proxy on https, the game port beside the page on http).
  var query = new URLSearchParams(location.search);
  var server = query.get('server');
  if (!server) {
    server = location.protocol === 'https:' ? 'wss://' + location.host + '/ws'
                                            : 'ws://' + (location.hostname || '127.0.0.1') + ':7777';
  }
  Module.arguments = (Module.arguments || []).concat(['--server=' + server]);
  Module.preRun = Module.preRun || [];
  Module.postRun = Module.postRun || [];
  Module.preRun.push(function () {
    ENV.VELMORA_DATA_DIR = '/data';
    ENV.VELMORA_GENERATED_DATA_DIR = '/data-gen';
    ENV.XDG_DATA_HOME = '/persist';
    FS.mkdir('/persist');
    FS.mount(IDBFS, {}, '/persist');
    addRunDependency('velmora-user-folder');
    FS.syncfs(true, function (err) {
      if (err) console.warn('Velmora : dossier utilisateur non relu', err);
      removeRunDependency('velmora-user-folder');
    });
  });
  // Files are written whole and renamed in memory; IndexedDB gets the changed ones.
  var syncing = false;
  function persist() {
    if (syncing) return;
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('Velmora : dossier utilisateur non enregistré', err);
    });
  }
  Module.velmoraPersist = persist;
  Module.postRun.push(function () {
    setInterval(persist, 2000);
    window.addEventListener('pagehide', persist);
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') persist();
    });
  });
})();
