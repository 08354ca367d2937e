import { mount } from 'svelte';
import './app.css';
import MainScreen from './MainScreen.svelte';

mount(MainScreen, { target: document.getElementById('app') });
