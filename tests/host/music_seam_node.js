// Web Audio for the music seam check under Node, as SDL's browser audio
// driver uses it: an audio context at the game's rate whose script processor
// the check drives by hand (Module.seamPump, one buffer a call), keeping each
// buffer it is given as 16-bit stereo; Module.seamWrite puts what was kept
// into a file of the program's file system, as SDL's disk driver would.
(function () {
  var RATE = 44100;
  var processor = null;
  var kept = [];

  function StandInAudioContext() {
    this.sampleRate = RATE;
    this.state = 'running';
    this.destination = {};
  }
  StandInAudioContext.prototype.createScriptProcessor = function (size, inputs, outputs) {
    processor = { size: size, outputs: outputs, onaudioprocess: null, connect: function () {}, disconnect: function () {} };
    return processor;
  };
  StandInAudioContext.prototype.resume = function () { return Promise.resolve(); };
  StandInAudioContext.prototype.close = function () { return Promise.resolve(); };

  globalThis.AudioContext = StandInAudioContext;
  if (typeof globalThis.navigator === 'undefined') globalThis.navigator = {};
  Module['SDL2'] = { audioContext: new StandInAudioContext() };

  // One buffer through SDL's callback; false when no device is playing.
  Module['seamPump'] = function () {
    if (!processor || !processor.onaudioprocess) return false;
    var channels = [];
    for (var c = 0; c < processor.outputs; c++) channels.push(new Float32Array(processor.size));
    processor.onaudioprocess({
      outputBuffer: { numberOfChannels: processor.outputs, getChannelData: function (c) { return channels[c]; } },
    });
    var out = new Int16Array(processor.size * 2);
    for (var i = 0; i < processor.size; i++) {
      for (var side = 0; side < 2; side++) {
        var v = Math.round(channels[Math.min(side, processor.outputs - 1)][i] * 32768);
        out[i * 2 + side] = Math.max(-32768, Math.min(32767, v));
      }
    }
    kept.push(out);
    return true;
  };

  Module['seamWrite'] = function (path) {
    var frames = 0;
    kept.forEach(function (b) { frames += b.length; });
    var all = new Int16Array(frames);
    var at = 0;
    kept.forEach(function (b) { all.set(b, at); at += b.length; });
    FS.writeFile(path, new Uint8Array(all.buffer));
    kept = [];
  };
})();
