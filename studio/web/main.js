// ---- Start: last, once every part of the page is defined ------------------------------------

async function start() {
  setupCharts();
  setupTransport();
  setupCamera();
  setupFiles();
  setupStructure();
  setupOverlays();
  setupViewport();
  await api('/api/state');
  readStream();
}

start();
